// Which server certificates a session trusts before it sends any credential,
// against a real Dovecot whose certificate the tests replace.
#include "mail/mail_error.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "support/dovecot_server.h"
#include "support/exception_message.h"
#include "support/host_lookups.h"
#include "support/scripted_pop3_server.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace {

// OpenSSL's default trust store pointed at a file (SSL_CERT_FILE) or a folder
// (SSL_CERT_DIR) for the life of the object.
class TrustStore {
public:
    explicit TrustStore(const QString& path, const char* variable = "SSL_CERT_FILE")
        : variable_(variable), previous_(qgetenv(variable)) {
        qputenv(variable, path.toUtf8());
    }
    ~TrustStore() {
        if (previous_.isNull()) qunsetenv(variable_);
        else qputenv(variable_, previous_);
    }

private:
    const char* variable_;
    QByteArray previous_;
};

class CertificateTrustTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv4); }
    static void startDovecot(DovecotServer::Family family) {
        dovecot = new DovecotServer(family);
        dovecot->addUser("anna", "secret");
        dovecot->start();
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }
    void SetUp() override { tls.options = TlsOptions::forMailboxes(); }

    // Connects on `port` with the pin given and returns how the certificate was judged.
    CertificateTrust connect(quint16 port, const QString& pin, const QString& host = dovecot->host()) {
        client.resetForNextMailbox();
        client.setHost(host);
        client.setPort(port);
        client.setUsername("anna");
        client.setPassword("secret");
        client.setTransport(&tls);
        client.setTlsMode(Pop3Client::tlsModeForMailbox(true, port));
        client.setCertificatePin(pin);
        std::optional<CertificateTrust> judged;
        client.certificateJudged = [&](CertificateTrust trust, const QString& keyPin) {
            judged = trust;
            lastPin = keyPin;
        };
        client.connect();
        EXPECT_EQ(client.messageCount(), 0) << "logged in";
        client.disconnect();
        return judged.value();
    }

    static DovecotServer* dovecot;
    Pop3Client client;
    TlsTransport tls;
    QString lastPin;
};

DovecotServer* CertificateTrustTest::dovecot = nullptr;

const quint16 kPorts[] = {DovecotServer::plainPort(), DovecotServer::implicitTlsPort()};

// A certificate the trust store vouches for is trusted whatever was pinned,
// also after the server renewed it with a new key.
TEST_F(CertificateTrustTest, CertificateFromATrustedAuthorityVerifiesAlsoWithANewKey) {
    dovecot->useCertificate(DovecotServer::Certificate::FromTestAuthority);
    EXPECT_EQ(connect(DovecotServer::plainPort(), ""), CertificateTrust::PinnedNow)
        << "an authority the trust store does not hold vouches for nothing";
    const TrustStore store(dovecot->authorityFile());
    for (const quint16 port : kPorts) EXPECT_EQ(connect(port, "sha256//unrelated="), CertificateTrust::Verified);
    const QString firstKey = lastPin;
    dovecot->useCertificate(DovecotServer::Certificate::FromTestAuthority);
    for (const quint16 port : kPorts) EXPECT_EQ(connect(port, firstKey), CertificateTrust::Verified);
    EXPECT_NE(lastPin, firstKey);
}

// Debian keeps its authorities in a folder under hashed names, looked up one
// by one instead of reading the whole bundle: that folder alone must verify.
TEST_F(CertificateTrustTest, AuthorityInAHashedCertificateFolderVerifies) {
    dovecot->useCertificate(DovecotServer::Certificate::FromTestAuthority);
    const QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(dovecot->authorityFile(), folder.filePath("authority.pem")));
    QProcess rehash;
    rehash.start("openssl", {"rehash", folder.path()});
    ASSERT_TRUE(rehash.waitForFinished() && rehash.exitCode() == 0) << rehash.readAllStandardError().toStdString();
    const TrustStore store(folder.path(), "SSL_CERT_DIR");
    for (const quint16 port : kPorts) EXPECT_EQ(connect(port, ""), CertificateTrust::Verified);
}

TEST_F(CertificateTrustTest, SelfSignedCertificateIsPinnedOnFirstUseAndAnotherIsRefusedBeforeTheLogin) {
    dovecot->useCertificate(DovecotServer::Certificate::SelfSigned);
    EXPECT_EQ(connect(DovecotServer::plainPort(), ""), CertificateTrust::PinnedNow);
    const QString pin = lastPin;
    EXPECT_TRUE(pin.startsWith("sha256//")) << pin.toStdString();
    for (const quint16 port : kPorts) EXPECT_EQ(connect(port, pin), CertificateTrust::PinMatched);

    dovecot->useCertificate(DovecotServer::Certificate::SelfSigned);
    const qsizetype logBefore = dovecot->log().size();
    for (const quint16 port : kPorts) {
        SCOPED_TRACE(port);
        EXPECT_EQ(messageOf<CertificateChangedError>([&] { connect(port, pin); }), "The server's certificate has changed.");
        EXPECT_FALSE(client.connected());
    }
    // Dovecot logs each session as it ends: both said QUIT inside TLS and nothing else.
    const QString ended = "Aborted login by logging out (no auth attempts";
    QString log;
    for (int waited = 0; waited < 3000 && (log = dovecot->log().mid(logBefore)).count(ended) < 2; waited += 50)
        QThread::msleep(50);
    EXPECT_EQ(log.count(ended), 2) << log.toStdString();
    EXPECT_FALSE(log.contains("user=<anna>")) << log.toStdString();
}

// A Dovecot on ::1 only: its address is matched against the certificate's IP
// addresses as an address, however the mailbox writes it.
class Ipv6CertificateTrustTest : public CertificateTrustTest {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv6); }
};

TEST_F(Ipv6CertificateTrustTest, AddressIsMatchedAgainstTheCertificatesIpAddresses) {
    dovecot->useCertificate(DovecotServer::Certificate::FromTestAuthority);
    const TrustStore store(dovecot->authorityFile());
    for (const char* host : {"::1", "[::1]", "0:0:0:0:0:0:0:1"})
        for (const quint16 port : kPorts) EXPECT_EQ(connect(port, "", host), CertificateTrust::Verified) << host;

    dovecot->useCertificate(DovecotServer::Certificate::FromTestAuthority, "::2");
    for (const quint16 port : kPorts)
        EXPECT_EQ(connect(port, "", "[::1]"), CertificateTrust::PinnedNow) << "the authority vouches for ::2 only";
}

// The server's name goes into the handshake (SNI) for a name only, never for an address.
TEST(TlsServerNameTest, SentForNamesOnly) {
    const struct {
        const char* host;
        const char* listening;
        const char* name;  // what SNI would carry
        bool sent;
    } cases[] = {
        {"pop.example.test", "127.0.0.1", "pop.example.test", true},
        {"127.0.0.1", "127.0.0.1", "127.0.0.1", false},
        {"[::1]", "::1", "::1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ScriptedPop3Server server({}, c.listening);  // never answers the client's hello
        const ScopedHostLookup lookup(namedAddresses("pop.example.test", {addressOf("127.0.0.1", server.port())}));
        TlsTransport tls;
        tls.options = TlsOptions::forMailboxes();
        Pop3Client client;
        client.setHost(c.host);
        client.setPort(server.port());
        client.setReadTimeout(300);
        client.setTransport(&tls);
        client.setTlsMode(TlsMode::Implicit);
        EXPECT_THROW(client.connect(), TlsHandshakeError);
        const QString hello = server.receivedWhenDone().join(u'\n');
        EXPECT_FALSE(hello.isEmpty());
        EXPECT_EQ(hello.contains(QLatin1String(c.name)), c.sent);
    }
}

}  // namespace
