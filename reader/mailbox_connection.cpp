#include "reader/mailbox_connection.h"

#include "credentials/credential_error.h"
#include "mail/mail_error.h"
#include "settings/catalogue_texts.h"

#include <mutex>

namespace {
constexpr int ConnectTimeoutMs = 15000;
constexpr int ReadTimeoutMs = 30000;
}  // namespace

MailboxConnection::MailboxConnection(SettingsStore& settings, const LanguageCatalogue& catalogue)
    : settings_(settings), catalogue_(catalogue), secrets_(catalogue) {
    client.setConnectTimeout(ConnectTimeoutMs);
    client.setReadTimeout(ReadTimeoutMs);
    transport.options = TlsOptions::forMailboxes();
}

void MailboxConnection::configure(const MailboxEntry& mailbox) {
    client.resetForNextMailbox();
    client.setHost(mailbox.popServer);
    client.setPort(quint16(mailbox.port));
    client.setUsername(mailbox.login);
    client.setLoginMethod(loginMethodFor(mailbox));
    client.setPassword(secretSource ? secretSource(mailbox) : secrets_.secretFor(mailbox));
    client.setTransport(mailbox.ssl ? &transport : nullptr);
    client.setTlsMode(Pop3Client::tlsModeForMailbox(mailbox.ssl, quint16(mailbox.port)));
    client.setCertificatePin(mailbox.certificatePin);
    client.certificateJudged = [this, mailbox](CertificateTrust trust, const QString& keyPin) {
        rememberCertificate(mailbox, trust, keyPin);
    };
}

LoginMethod MailboxConnection::loginMethodFor(const MailboxEntry& mailbox) const {
    using namespace MailboxKeys;
    const std::pair<QString, LoginMethod> methods[] = {{AuthUser, LoginMethod::UserPass},
                                                       {AuthPlain, LoginMethod::Plain},
                                                       {AuthXOAuth2, LoginMethod::XOAuth2},
                                                       {AuthOAuthBearer, LoginMethod::OAuthBearer}};
    for (const auto& [name, method] : methods)
        if (mailbox.auth.compare(name, Qt::CaseInsensitive) == 0) return method;
    // Guessing would send the password in a way the user did not choose.
    throw CredentialError(catalogue_.text(Texts::Mailbox::UnknownAuth) + QStringLiteral(": ") + mailbox.auth);
}

void MailboxConnection::rememberCertificate(const MailboxEntry& mailbox, CertificateTrust trust,
                                            const QString& keyPin) {
    // The mailboxes of a check are contacted side by side; the file is written by one at a time.
    static std::mutex writing;
    const std::lock_guard lock(writing);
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
    // A secret still being fetched ends first, then the transport is marked, so a connect still
    // looking the server up or trying its addresses ends too.
    secrets_.cancel();
    if (client.transport()) client.transport()->closeGracefully();
    try {
        if (client.connected()) client.disconnect();
    } catch (const NetworkError&) {
        // The pass that waits on this connection reports its own failure.
    }
}
