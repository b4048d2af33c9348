#include "app/windowless_reader.h"

#include <QJsonDocument>
#include <QTextStream>

#include "app/startup.h"

WindowlessReader::WindowlessReader(const QString& dataDir)
    : settings_(openSettingsStore(dataDir)),
      context_{*settings_,
               catalogue_,
               [] { return QDateTime::currentDateTime(); },
               state_,
               [this](const QString& line) { log_.append(line); },
               {}} {
    catalogue_.load(settings_->programFolder(), settings_->languageIndex());
}

void WindowlessReader::print(QJsonObject result) const {
    result.insert(QStringLiteral("log"), log_);
    QTextStream(stdout) << QJsonDocument(result).toJson();
}
