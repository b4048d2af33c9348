#include "ui/reader/mailbox_connection.h"

#include "mail/mail_error.h"

namespace {
constexpr int ConnectTimeoutMs = 15000;
constexpr int ReadTimeoutMs = 30000;
}  // namespace

MailboxConnection::MailboxConnection(SettingsStore& settings) : settings_(settings) {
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
    client.setCertificatePin(mailbox.certificatePin);
    client.certificateJudged = [this, mailbox](CertificateTrust trust, const QString& keyPin) {
        rememberCertificate(mailbox, trust, keyPin);
    };
}

void MailboxConnection::rememberCertificate(const MailboxEntry& mailbox, CertificateTrust trust,
                                            const QString& keyPin) {
    try {
        if (trust == CertificateTrust::PinnedNow) settings_.pinCertificate(mailbox.name, keyPin);
        // The refusal lets the mailbox editor offer to trust the new certificate.
        else if (trust == CertificateTrust::Refused) settings_.setCertificateRefused(mailbox.name, true);
        else if (mailbox.certificateRefused) settings_.setCertificateRefused(mailbox.name, false);
    } catch (const IniFileError& error) {
        // The session goes on as judged; the next one judges again.
        qWarning("%s", error.what());
    }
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
    // Marked first, so a connect still looking the server up or trying its addresses ends too.
    if (client.transport()) client.transport()->closeGracefully();
    try {
        if (client.connected()) client.disconnect();
    } catch (const NetworkError&) {
        // The pass that waits on this connection reports its own failure.
    }
}
