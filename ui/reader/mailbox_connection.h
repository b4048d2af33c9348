#pragma once

#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "settings/settings_store.h"

// The client, TLS transport and message object of one pass over the mailboxes.
class MailboxConnection {
public:
    // `settings` keeps what each connection learns of its server's certificate.
    explicit MailboxConnection(SettingsStore& settings);

    // Points the client at a mailbox: server, port, login, password, the TLS
    // transport when the mailbox has SSL on, and its certificate pin. Whatever
    // the previous mailbox left behind (an open connection, a TLS mode) is
    // forgotten first. The next connect pins a certificate trusted on first
    // use and records a refused one with the mailbox.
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

private:
    void rememberCertificate(const MailboxEntry& mailbox, CertificateTrust trust, const QString& keyPin);

    SettingsStore& settings_;
};
