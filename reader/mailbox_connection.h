#pragma once

#include "credentials/mailbox_secrets.h"
#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "settings/settings_store.h"

#include <functional>

// The client, TLS transport and message object of one pass over the mailboxes.
class MailboxConnection {
public:
    // `settings` keeps what each connection learns of its server's certificate;
    // `catalogue` words the failures to get a password.
    MailboxConnection(SettingsStore& settings, const LanguageCatalogue& catalogue);

    // Points the client at a mailbox: server, port, login, the TLS transport
    // when the mailbox has SSL on, its certificate pin, its login method and
    // its password or token (from the file, the keyring or its command).
    // Whatever the previous mailbox left behind (an open connection, a TLS
    // mode) is forgotten first. The next connect pins a certificate trusted on
    // first use and records a refused one with the mailbox. Throws
    // CredentialError when the password cannot be had or Auth names no method.
    void configure(const MailboxEntry& mailbox);

    // Ends the session with QUIT when it is still open and detaches the TLS
    // transport. True only when the server accepted the QUIT, which is when
    // it removes the messages marked for deletion in that session.
    bool close();

    // Marks the connection closed and closes it without QUIT, and ends a wait
    // for the keyring or a password command; ignores failures.
    void abandon();

    Pop3Client client;
    TlsTransport transport;
    MailMessage message;
    // Where configure() gets the password or token; none: from the mailbox's
    // command, the keyring or the file, on this thread.
    std::function<QString(const MailboxEntry&)> secretSource;

private:
    void rememberCertificate(const MailboxEntry& mailbox, CertificateTrust trust, const QString& keyPin);
    LoginMethod loginMethodFor(const MailboxEntry& mailbox) const;

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    MailboxSecrets secrets_;
};
