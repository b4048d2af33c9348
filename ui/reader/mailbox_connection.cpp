#include "ui/reader/mailbox_connection.h"

#include "mail/id_exception.h"

namespace {
constexpr int ConnectTimeoutMs = 15000;
constexpr int ReadTimeoutMs = 30000;
}  // namespace

MailboxConnection::MailboxConnection() {
    client.SetConnectTimeout(ConnectTimeoutMs);
    client.SetReadTimeout(ReadTimeoutMs);
    transport.SSLOptions = TIdSSLOptions::ForMailboxes();
}

void MailboxConnection::configure(const MailboxEntry& mailbox) {
    client.ResetForNextMailbox();
    client.SetHost(mailbox.popServer);
    client.SetPort(quint16(mailbox.port));
    client.Username = mailbox.login;
    client.Password = mailbox.password;
    client.SetIOHandler(mailbox.ssl ? &transport : nullptr);
    client.SetUseTLS(TIdPOP3::TLSModeForMailbox(mailbox.ssl, quint16(mailbox.port)));
}

bool MailboxConnection::close() {
    bool quitAccepted = false;
    try {
        if (client.Connected()) {
            client.Disconnect();
            quitAccepted = true;
        }
    } catch (const EIdException&) {
        // A failed goodbye leaves nothing to do; the connection is closed all the same.
    }
    client.SetIOHandler(nullptr);
    return quitAccepted;
}

void MailboxConnection::abandon() {
    try {
        if (client.Connected()) {
            if (client.IOHandler()) client.IOHandler()->CloseGracefully();
            client.Disconnect();
        }
    } catch (const EIdException&) {
        // The pass that waits on this connection reports its own failure.
    }
}
