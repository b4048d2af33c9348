#pragma once

#include "settings/settings_store.h"
#include "support/scripted_pop3_server.h"

#include <memory>

// A mailbox named "Work" on a scripted server that lets one session list its
// messages (STAT, then LIST n and TOP n 0 for each) and, when given, a second
// server for reading one of them: enough for a reader window with rows.
inline std::unique_ptr<ScriptedPop3Server> listingServer(const QList<QByteArray>& headers) {
    using Server = ScriptedPop3Server;
    QList<Server::Step> script{Server::send("+OK ready\r\n"), Server::reply("-ERR\r\n"), Server::reply("+OK\r\n"),
                               Server::reply("+OK\r\n"),
                               Server::reply("+OK " + QByteArray::number(headers.size()) + " 9000\r\n")};
    for (qsizetype n = 1; n <= headers.size(); ++n) {
        script << Server::reply("+OK " + QByteArray::number(n) + ' ' + QByteArray::number(2400 * n) + "\r\n");
        script << Server::reply("+OK\r\n" + headers[n - 1] + ".\r\n");
    }
    script << Server::reply("+OK\r\n");
    return std::make_unique<Server>(script);
}

inline std::unique_ptr<ScriptedPop3Server> readingServer(const QByteArray& message) {
    using Server = ScriptedPop3Server;
    return std::make_unique<Server>(QList<Server::Step>{Server::send("+OK ready\r\n"), Server::reply("-ERR\r\n"),
                                                        Server::reply("+OK\r\n"), Server::reply("+OK\r\n"),
                                                        Server::reply("+OK\r\n" + message + ".\r\n"),
                                                        Server::reply("+OK\r\n")});
}

// A server for one check: STAT counts `messages`, then `replies` answer what
// the check asks next (UIDL, TOP), then QUIT.
inline std::unique_ptr<ScriptedPop3Server> checkedServer(int messages, const QList<QByteArray>& replies = {}) {
    using Server = ScriptedPop3Server;
    QList<Server::Step> script{Server::send("+OK ready\r\n"), Server::reply("-ERR\r\n"), Server::reply("+OK\r\n"),
                               Server::reply("+OK\r\n"),
                               Server::reply("+OK " + QByteArray::number(messages) + " 0\r\n")};
    for (const QByteArray& reply : replies) script << Server::reply(reply);
    script << Server::reply("+OK\r\n");
    return std::make_unique<Server>(script);
}

// The mailbox file's section for a mailbox on a scripted server, or on a port that refuses (`server` null).
inline QByteArray scriptedSection(const QByteArray& name, const ScriptedPop3Server* server) {
    return "[" + name + "]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(server ? server->port() : refusingPort()) +
           "\nLogin=anna\nPassword=secret\n";
}

inline void pointWorkAt(SettingsStore& settings, const ScriptedPop3Server& server) {
    IniFile& ini = settings.mailboxes();
    ini.writeString("Work", MailboxKeys::PopServer, "127.0.0.1");
    ini.writeInteger("Work", MailboxKeys::Port, server.port());
    ini.writeString("Work", MailboxKeys::Login, "anna");
    ini.writeString("Work", MailboxKeys::Password, "secret");
}
