/*
 * Plays a POP3 mailbox for ScriptedPop3Server. answer() maps each command line to a reply built
 * from `dates`, `pipelining` and `replies`, and script() wraps it in one endless answering step
 * that follows a greeting.
 */
#include "support/scripted_mailbox.h"

#include <QLocale>

QByteArray ScriptedMailbox::answer(const QString& command) const {
    // An entry in `replies` wins over every built-in answer, including an empty one, which the
    // answering step takes as a close.
    if (const auto special = replies.find(command); special != replies.end()) return *special;
    if (command == u"CAPA") return pipelining ? "+OK\r\nUSER\r\nPIPELINING\r\n.\r\n" : "+OK\r\nUSER\r\n.\r\n";
    if (command.startsWith(u"USER ") || command.startsWith(u"PASS ") || command == u"QUIT") return "+OK\r\n";
    const QByteArray count = QByteArray::number(dates.size());
    // The total is the sum of the LIST sizes 100 * n. With three dates it is 50 * 3 * 4 = 600,
    // which is 100 + 200 + 300.
    if (command == u"STAT") return "+OK " + count + " " + QByteArray::number(50 * dates.size() * (dates.size() + 1)) + "\r\n";
    const QStringList words = command.split(u' ');
    const int number = words.value(1).toInt();
    // A missing or non-numeric argument gives 0 from toInt(). So any unknown command without a
    // valid number gets this reply, not the one at the end.
    if (number < 1 || number > dates.size()) return "-ERR no such message\r\n";
    const QByteArray n = QByteArray::number(number);
    if (words[0] == u"LIST") return "+OK " + n + " " + QByteArray::number(100 * number) + "\r\n";
    if (words[0] == u"DELE") return "+OK\r\n";
    if (words[0] == u"TOP" || words[0] == u"RETR") {
        // The C locale keeps English day and month names whatever the test machine's locale is.
        const QByteArray date = QLocale::c().toString(dates[number - 1].toUTC(), "ddd, dd MMM yyyy HH:mm:ss").toLatin1();
        return "+OK\r\nDate: " + date + " +0000\r\nSubject: Message " + n + "\r\nMessage-ID: <" + n +
               "@example.org>\r\n\r\n.\r\n";
    }
    return "-ERR unknown command\r\n";
}

QList<ScriptedPop3Server::Step> ScriptedMailbox::script() const {
    // The lambda holds a copy of the mailbox, so changes made to this object later do not reach a
    // server built from the script.
    return {ScriptedPop3Server::send("+OK ready\r\n"),
            ScriptedPop3Server::answering([*this](const QString& command) { return answer(command); })};
}
