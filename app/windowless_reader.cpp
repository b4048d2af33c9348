#include "app/windowless_reader.h"

#include <QFile>
#include <QJsonDocument>

#include "app/startup.h"

WindowlessReader::WindowlessReader(const QString& dataDir)
    : settings_(openSettingsStoreToRead(dataDir)),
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
    QFile out;
    if (out.open(stdout, QIODevice::WriteOnly)) out.write(QJsonDocument(result).toJson());
}

// The lines are written one by one, so a long message's text is never held
// a second time as a JSON array and a third time as the document's bytes.
void WindowlessReader::print(QJsonObject result, const QString& linesKey, const QStringList& lines) const {
    result.insert(QStringLiteral("log"), log_);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly)) return;
    QByteArray document = QJsonDocument(result).toJson(QJsonDocument::Compact);
    document.chop(1);  // the closing brace: the lines come before it
    out.write(document + ",\"" + linesKey.toUtf8() + "\":[");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A one-element array is the way to Qt's escaping of a single string.
        const QByteArray element = QJsonDocument(QJsonArray{lines[i]}).toJson(QJsonDocument::Compact);
        if (i > 0) out.write(",");
        out.write(element.sliced(1, element.size() - 2));
    }
    out.write("]}\n");
}
