#include "ui/reader/mailbox_connection.h"

#include "mail/mail_error.h"

namespace {
constexpr int ConnectTimeoutMs = 15000;
constexpr int ReadTimeoutMs = 30000;
}  // namespace

MailboxConnection::MailboxConnection() {
    client.setConnectTimeout(ConnectTimeoutMs);
    client.setReadTimeout(ReadTimeoutMs);
    transport.options = TlsOptions::forMailboxes();
}

void MailboxConnection::configure(const MailboxEntry& mailbox) {
    client.resetForNextMailbox();
    client.setHost(mailbox.popServer);
    client.setPort(quint16(mailbox.port));
    client.setUsername(mailbox.login);
    client.setPassword(mailbox.password);
    client.setTransport(mailbox.ssl ? &transport : nullptr);
    client.setTlsMode(Pop3Client::tlsModeForMailbox(mailbox.ssl, quint16(mailbox.port)));
}

bool MailboxConnection::close() {
    bool quitAccepted = false;
    try {
        if (client.connected()) {
            client.disconnect();
            quitAccepted = true;
        }
    } catch (const NetworkError&) {
        // A failed goodbye leaves nothing to do; the connection is closed all the same.
    }
    client.setTransport(nullptr);
    return quitAccepted;
}

void MailboxConnection::abandon() {
    try {
        if (client.connected()) {
            if (client.transport()) client.transport()->closeGracefully();
            client.disconnect();
        }
    } catch (const NetworkError&) {
        // The pass that waits on this connection reports its own failure.
    }
}
