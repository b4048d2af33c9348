#pragma once

#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "settings/settings_store.h"

// The client, TLS transport and message object of one reader pass.
class MailboxConnection {
public:
    MailboxConnection();

    // Points the client at a mailbox: server, port, login, password, and the
    // TLS transport when the mailbox has SSL on. Whatever the previous mailbox
    // left behind (an open connection, a TLS mode) is forgotten first.
    void configure(const MailboxEntry& mailbox);

    // Ends the session with QUIT when it is still open and detaches the TLS
    // transport. True only when the server accepted the QUIT, which is when
    // it removes the messages marked for deletion in that session.
    bool close();

    // Marks the connection closed and closes it without QUIT; ignores failures.
    void abandon();

    Pop3Client client;
    TlsTransport transport;
    MailMessage message;
};
