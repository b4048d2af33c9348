// pendrake --inspect FILE: reads FILE as the answer to RETR and prints the message as JSON.
#include "app/command_modes.h"
#include "app/message_json.h"
#include "mail/message_body.h"
#include "mail/stream_response_lines.h"

#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <exception>

namespace {

int fail(const QString& message) {
    QTextStream(stderr) << "pendrake: " << message << '\n';
    return 1;
}

}  // namespace

int runInspectCommand(const CommandLine& line) {
    QFile file(line.inspectFile);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(line.inspectFile, file.errorString()));
    try {
        MailMessage msg;
        StreamResponseLines lines(file);
        readMessage(msg, lines);
        if (file.error() != QFileDevice::NoError)
            return fail(QStringLiteral("cannot read %1: %2").arg(line.inspectFile, file.errorString()));
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly)) return 1;
        // No settings are read here: the texts of the reader come in English.
        out.write(QJsonDocument(messageJson(msg, LanguageCatalogue())).toJson(QJsonDocument::Indented));
        return 0;
    } catch (const std::exception& error) {
        return fail(QStringLiteral("cannot inspect %1: %2").arg(line.inspectFile, QString::fromStdString(error.what())));
    }
}
