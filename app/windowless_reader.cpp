#include "app/windowless_reader.h"

#include <QFile>
#include <QJsonDocument>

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
    // The document's bytes as they are: a stream would hold a long message's text once more.
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
}
