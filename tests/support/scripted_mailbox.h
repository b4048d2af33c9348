#pragma once

#include "support/scripted_pop3_server.h"

#include <QDateTime>
#include <QMap>

// A mailbox as a scripted server plays it, answering whatever the client
// sends, in whatever order and however many commands at a time: any login is
// accepted; message n is dated dates[n - 1], 100 * n bytes long, with the
// subject "Message n" and the Message-ID "<n@example.org>". `replies` replaces
// the answer to a command; an empty one drops the connection there.
struct ScriptedMailbox {
    bool pipelining = false;  // whether CAPA lists PIPELINING
    QList<QDateTime> dates;
    QMap<QString, QByteArray> replies;

    QByteArray answer(const QString& command) const;
    // The greeting, then an answer to every command.
    QList<ScriptedPop3Server::Step> script() const;
};
