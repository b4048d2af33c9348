/*
 * Reduces a network failure to one readable line. A socket error uses its descriptive text when
 * one exists, and any other error uses its message. failureOf appends the mailbox in parentheses.
 */
#include "reader/failure_text.h"

#include "mail/mail_error.h"
#include "mail/socket_errors.h"

#include <QRegularExpression>
#include <QStringList>

QString failureText(const QString& message) {
    QStringList lines;
    for (const QString& line : message.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        if (const QString trimmed = line.trimmed(); !trimmed.isEmpty()) lines << trimmed;
    QString text = lines.join(u' ');
    // An extended response code (RFC 2449) is for programs, not people.
    text.remove(QRegularExpression(QStringLiteral(R"(^\[[^\]]*\]\s*)")));
    // Example: "Login failed." loses its full stop, while "Try again..." keeps all three dots.
    if (text.endsWith(u'.') && !text.endsWith(QLatin1String(".."))) text.chop(1);
    return text;
}

QString failureText(const MailError& error) {
    if (const auto* socket = dynamic_cast<const SocketError*>(&error)) {
        const QString text = socketErrorText(socket->errorCode());
        if (!text.isEmpty()) return failureText(text);
    }
    return failureText(error.message());
}

QString failureOf(const QString& mailbox, const MailError& error) {
    return failureText(error) + QStringLiteral(" (") + mailbox + u')';
}
