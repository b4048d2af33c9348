#include "app/check_pass.h"
#include "support/dovecot_server.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QFile>
#include <QHostAddress>
#include <QtEndian>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A POP3 server speaking TLS from the first byte on port 995 of a loopback
// address of its own, whose replies are all sent at once: `openssl s_server`
// with a fresh self-signed certificate. It records what the client sent.
class TlsScriptedServer {
public:
    explicit TlsScriptedServer(const QByteArray& replies)
        : host_(QStringLiteral("127.%1.%2.%3")
                    .arg(QRandomGenerator::global()->bounded(1, 255))
                    .arg(QRandomGenerator::global()->bounded(1, 255))
                    .arg(QRandomGenerator::global()->bounded(2, 255))) {
        const QString key = dir_.filePath("key.pem"), certificate = dir_.filePath("cert.pem");
        QProcess make;
        make.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-days", "1",
                               "-keyout", key, "-out", certificate});
        make.waitForFinished();
        server_.start("openssl", {"s_server", "-quiet", "-naccept", "1", "-accept", host_ + ":995", "-cert",
                                  certificate, "-key", key});
        server_.waitForStarted();
        server_.write(replies);
        server_.waitForBytesWritten();
        for (int attempt = 0; attempt < 100 && !listening(); ++attempt) QThread::msleep(50);
    }
    ~TlsScriptedServer() {
        server_.kill();
        server_.waitForFinished();
    }
    const QString& host() const { return host_; }
    // What the client sent, once it has closed the connection.
    QString received() {
        server_.waitForFinished(5000);
        return QString::fromLatin1(server_.readAllStandardOutput());
    }

private:
    // Read from the kernel's table: a probe connection would use up its one
    // accept, a probe bind could take the port before the server does.
    bool listening() const {
        QFile table("/proc/net/tcp");
        if (!table.open(QIODevice::ReadOnly)) return false;
        // The address as its network-order bytes read by a little-endian machine, then the port 995.
        const quint32 address = qbswap(QHostAddress(host_).toIPv4Address());
        const QByteArray local = QByteArray::number(address, 16).rightJustified(8, '0').toUpper() + ":03E3";
        for (const QByteArray& line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1] == local && fields[3] == "0A") return true;
        }
        return false;
    }

    QTemporaryDir dir_;
    QString host_;
    QProcess server_;
};

const QByteArray Message = "From: Anna <anna@example.org>\r\nSubject: Hello\r\n\r\nHi.\r\n";

QByteArray datedMessage(const QDateTime& date) {
    return "Subject: dated\r\nDate: " +
           QLocale::c().toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
           " +0000\r\n\r\nHi.\r\n";
}

QByteArray mailbox(const QByteArray& name, const QString& host, quint16 port, const QByteArray& login,
                   const QByteArray& password, bool ssl = false) {
    return "[" + name + "]\nPopServer=" + host.toLatin1() + "\nPort=" + QByteArray::number(port) + "\nLogin=" + login +
           "\nPassword=" + password + "\nSSL=" + (ssl ? "1" : "0") + "\n";
}

// One Dovecot for the suite; "anna" holds three messages, "dated" five with
// dates around the test clock's "now".
class CheckPassDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv4); }
    static void startDovecot(DovecotServer::Family family) {
        dovecot = new DovecotServer(family);
        dovecot->addUser("anna", "secret");
        dovecot->addUser("dated", "secret");
        dovecot->start();
        for (int i = 0; i < 3; ++i) dovecot->deliver("anna", Message);
        const QDateTime now = ManualClock().now();
        for (const qint64 secondsAgo : {10 * 60, 59 * 60 + 59, 60 * 60, 2 * 3600, -30 * 60})
            dovecot->deliver("dated", datedMessage(now.addSecs(-secondsAgo)));
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }

    CheckPassDovecotTest() : settings(data.path(), data.path()) { internet.answer = true; }

    QString runManual() {
        CheckState state = CheckState::atStartUp(settings, clock);
        const auto balloon = CheckPass(settings, catalogue, clock, internet).run(state, CheckKind::Manual);
        EXPECT_FALSE(state.busy);
        return balloon ? balloon->text : QStringLiteral("(no balloon)");
    }
    QByteArray anna(const QByteArray& name, quint16 port, bool ssl, const QByteArray& password = "secret") {
        return mailbox(name, dovecot->host(), port, "anna", password, ssl);
    }

    static DovecotServer* dovecot;
    TempDataDir data;
    SettingsStore settings;
    LanguageCatalogue catalogue;
    ManualClock clock;
    ScriptedInternet internet;
};

DovecotServer* CheckPassDovecotTest::dovecot = nullptr;

TEST_F(CheckPassDovecotTest, CountsEachMailboxAndNamesTheOnesThatFailed) {
    data.write("MailBox.ini", anna("Work", DovecotServer::plainPort(), false) +
                                  anna("Home", DovecotServer::plainPort(), false, "wrong"));
    EXPECT_EQ(runManual(), "Work: 3 message(s)\rHome: Connection error");
}

// A mailbox whose secured login failed changes nothing for the next one.
TEST_F(CheckPassDovecotTest, AFailedSecureMailboxDoesNotSpoilTheNext) {
    const quint16 stls = DovecotServer::plainPort();
    const quint16 tls = DovecotServer::implicitTlsPort();
    data.write("MailBox.ini", anna("Bad TLS", tls, true, "wrong") + anna("TLS", tls, true) +
                                  anna("Bad STLS", stls, true, "wrong") + anna("STLS", stls, true) +
                                  anna("Bad again", tls, true, "wrong") + anna("Plain", stls, false));
    EXPECT_EQ(runManual(),
              "Bad TLS: Connection error\rTLS: 3 message(s)\rBad STLS: Connection error\rSTLS: 3 message(s)\r"
              "Bad again: Connection error\rPlain: 3 message(s)");
}

// The refused STAT leaves a TLS connection open; the next mailbox, secured
// the same way, must not meet it ("This value can not be set while the client is connected.").
TEST_F(CheckPassDovecotTest, ARefusedCountOverTlsDoesNotSpoilTheNextMailbox) {
    TlsScriptedServer statRefused("+OK ready\r\n-ERR\r\n+OK\r\n+OK\r\n-ERR busy\r\n");
    data.write("MailBox.ini", mailbox("Stat refused", statRefused.host(), 995, "u", "p", true) +
                                  anna("TLS", DovecotServer::implicitTlsPort(), true));
    EXPECT_EQ(runManual(), "TLS: 3 message(s)");
    EXPECT_EQ(statRefused.received(), "CAPA\r\nUSER u\r\nPASS p\r\nSTAT\r\n");
}

// A self-signed certificate is pinned with its mailbox on first use. Once the
// server shows another, no credential is sent: the check shows the error line,
// --list says why, and the refusal is kept for the mailbox editor.
TEST_F(CheckPassDovecotTest, CertificatePinnedOnFirstUseAndAnotherRefused) {
    data.write("MailBox.ini", anna("Work", DovecotServer::plainPort(), true));
    EXPECT_EQ(runManual(), "Work: 3 message(s)");
    const QString pin = settings.mailbox("Work", MailboxKeys::PortDefaultForCheck).certificatePin;
    EXPECT_TRUE(pin.startsWith("sha256//")) << pin.toStdString();
    EXPECT_EQ(runManual(), "Work: 3 message(s)") << "the pinned key again";

    dovecot->useCertificate(DovecotServer::Certificate::SelfSigned);
    EXPECT_EQ(runManual(), "Work: Connection error");
    const MailboxEntry refused = settings.mailbox("Work", MailboxKeys::PortDefaultForCheck);
    EXPECT_EQ(refused.certificatePin, pin);
    EXPECT_TRUE(refused.certificateRefused);

    QProcess pendrake;
    pendrake.start(PENDRAKE_BINARY, {"--list", "--data-dir", data.path()});
    ASSERT_TRUE(pendrake.waitForFinished(60000));
    EXPECT_TRUE(pendrake.readAllStandardOutput().contains("\"Warning: The server's certificate has changed (Work)\""));
}

TEST_F(CheckPassDovecotTest, OnlyNewCountsMessagesYoungerThanAnHourAndFutureOnes) {
    data.write("MailBox.ini", mailbox("Dated", dovecot->host(), DovecotServer::plainPort(), "dated", "secret"));
    EXPECT_EQ(runManual(), "Dated: 5 message(s)");
    data.write("Kestrin.ini", "[Options]\nNewMessages=1\n");
    // 10 min and 59 min 59 s ago, and 30 min ahead; not 60 min or 2 h ago.
    EXPECT_EQ(runManual(), "Dated: 3 message(s)");
}

// The same Dovecot listening on ::1 only, reached by every way of writing its
// address and every way in: plain, STLS, TLS on 995, and a server without STLS.
class CheckPassIpv6Test : public CheckPassDovecotTest {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv6); }
};

TEST_F(CheckPassIpv6Test, CheckCommandCountsEveryMailboxOverIpv6) {
    data.write("MailBox.ini", mailbox("Plain", "[::1]", DovecotServer::plainPort(), "anna", "secret") +
                                  mailbox("STLS", "::1", DovecotServer::plainPort(), "anna", "secret", true) +
                                  mailbox("TLS", "[::1]", DovecotServer::implicitTlsPort(), "anna", "secret", true) +
                                  mailbox("No STLS", "0:0:0:0:0:0:0:1", DovecotServer::noStlsPort(), "anna", "secret"));
    QProcess pendrake;
    pendrake.start(PENDRAKE_BINARY, {"--check", "--data-dir", data.path()});
    ASSERT_TRUE(pendrake.waitForFinished(60000));
    EXPECT_EQ(pendrake.readAllStandardOutput(),
              "Plain: 3 message(s)\nSTLS: 3 message(s)\nTLS: 3 message(s)\nNo STLS: 3 message(s)\n");
    EXPECT_EQ(pendrake.exitCode(), 0);
}

TEST_F(CheckPassDovecotTest, CheckCommandPrintsTheBalloonLines) {
    data.write("MailBox.ini", anna("Work", DovecotServer::plainPort(), false) +
                                  anna("Home", DovecotServer::plainPort(), false, "wrong"));
    QProcess pendrake;
    pendrake.start(PENDRAKE_BINARY, {"--check", "--data-dir", data.path()});
    ASSERT_TRUE(pendrake.waitForFinished(60000));
    EXPECT_EQ(pendrake.exitCode(), 0);
    EXPECT_EQ(pendrake.readAllStandardOutput(), "Work: 3 message(s)\nHome: Connection error\n");
}

}  // namespace
