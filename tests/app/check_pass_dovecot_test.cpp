#include "app/check_pass.h"
#include "mail/pop3_client.h"
#include "support/dovecot_server.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QLocale>
#include <QProcess>
#include <QRandomGenerator>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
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

QByteArray messageFrom(const QByteArray& sender, const QByteArray& subject) {
    return "From: " + sender + " <" + sender.toLower() + "@example.org>\r\nSubject: " + subject + "\r\n\r\nHi.\r\n";
}

// One Dovecot for the suite; "anna" holds three messages, "dated" five with
// dates around the test clock's "now"; "new", "deleting" and "renamed" are
// for the unseen-mail checks, which change what they hold.
class CheckPassDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv4); }
    static void startDovecot(DovecotServer::Family family) {
        dovecot = new DovecotServer(family);
        dovecot->addUser("anna", "secret");
        dovecot->addUser("dated", "secret");
        for (const char* login : {"new", "deleting", "renamed"}) dovecot->addUser(login, "secret");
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
    // A manual check as a freshly started tray program makes it: nothing but the data folder is kept.
    QString checkAfterARestart() {
        SettingsStore restarted(data.path(), data.path());
        CheckState state = CheckState::atStartUp(restarted, clock);
        const auto balloon = CheckPass(restarted, catalogue, clock, internet).run(state, CheckKind::Manual);
        return balloon ? balloon->text : QStringLiteral("(no balloon)");
    }
    // Deletes message `number` of the login, as the reader does: DELE, then QUIT.
    void deleteMessage(const QString& login, int number) {
        Pop3Client client;
        client.setHost(dovecot->host());
        client.setPort(DovecotServer::plainPort());
        client.setUsername(login);
        client.setPassword("secret");
        client.connect();
        EXPECT_TRUE(client.deleteMessage(number));
        client.disconnect();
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
    EXPECT_EQ(pendrake.exitCode(), 1) << "Home was not reached";
    EXPECT_EQ(pendrake.readAllStandardOutput(), "Work: 3 message(s)\nHome: Connection error\n");
    EXPECT_TRUE(pendrake.readAllStandardError().endsWith("\nPendrake: Home: Authentication failed\n"));
}

// Counting unseen mail: the first check is the baseline; each later one
// announces, with sender and subject, only what was delivered since the one
// before, also after the program was started again.
TEST_F(CheckPassDovecotTest, UnseenMailIsOnlyWhatCameSinceThePreviousCheck) {
    data.write("Kestrin.ini", "[Options]\nNewMessages=2\n");
    data.write("MailBox.ini", mailbox("Box", dovecot->host(), DovecotServer::plainPort(), "new", "secret"));
    for (int i = 0; i < 2; ++i) dovecot->deliver("new", messageFrom("Old", "Before Pendrake"));
    EXPECT_EQ(checkAfterARestart(), "Box: 0 message(s)");

    dovecot->deliver("new", messageFrom("Anna", "Lunch"));
    dovecot->deliver("new", messageFrom("Bert", "Plans"));
    EXPECT_EQ(checkAfterARestart(), "Box: 2 message(s)\rAnna: Lunch\rBert: Plans");
    EXPECT_EQ(checkAfterARestart(), "Box: 0 message(s)");

    // The command line counts the same, and leaves the announcing to the tray.
    dovecot->deliver("new", messageFrom("Cleo", "Match"));
    const QByteArray seen = data.read("Seen.ini");
    QProcess pendrake;
    pendrake.start(PENDRAKE_BINARY, {"--check", "--json", "--data-dir", data.path()});
    ASSERT_TRUE(pendrake.waitForFinished(60000));
    EXPECT_EQ(pendrake.exitCode(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(pendrake.readAllStandardOutput()).toJson(QJsonDocument::Compact),
              R"({"mailboxes":[{"count":5,"error":null,"mailbox":"Box","new":1,"note":null}]})");
    EXPECT_EQ(data.read("Seen.ini"), seen);
    EXPECT_EQ(checkAfterARestart(), "Box: 1 message(s)\rCleo: Match");
    EXPECT_EQ(data.read("Seen.ini").count("\nId"), 5);
}

// Messages deleted between two checks are neither counted nor kept in the list.
TEST_F(CheckPassDovecotTest, UnseenMailIgnoresMessagesDeletedInBetween) {
    data.write("Kestrin.ini", "[Options]\nNewMessages=2\n");
    data.write("MailBox.ini", mailbox("Box", dovecot->host(), DovecotServer::plainPort(), "deleting", "secret"));
    for (const char* sender : {"Anna", "Bert", "Cleo"}) dovecot->deliver("deleting", messageFrom(sender, "Hello"));
    EXPECT_EQ(runManual(), "Box: 0 message(s)");
    deleteMessage("deleting", 1);
    deleteMessage("deleting", 2);
    dovecot->deliver("deleting", messageFrom("Dora", "New"));
    EXPECT_EQ(runManual(), "Box: 1 message(s)\rDora: New");
    EXPECT_EQ(data.read("Seen.ini").count("\nId"), 2);
    deleteMessage("deleting", 1);
    EXPECT_EQ(runManual(), "Box: 0 message(s)");
}

// A list belongs to the mailbox's name, server, port and login: a renamed
// mailbox, or one pointed at another login, starts afresh instead of
// announcing everything it holds.
TEST_F(CheckPassDovecotTest, UnseenMailStartsAfreshForARenamedOrChangedMailbox) {
    data.write("Kestrin.ini", "[Options]\nNewMessages=2\n");
    dovecot->deliver("renamed", messageFrom("Anna", "Hello"));
    data.write("MailBox.ini", mailbox("Box", dovecot->host(), DovecotServer::plainPort(), "renamed", "secret"));
    EXPECT_EQ(runManual(), "Box: 0 message(s)");
    dovecot->deliver("renamed", messageFrom("Bert", "Hello"));
    data.write("MailBox.ini", mailbox("Renamed box", dovecot->host(), DovecotServer::plainPort(), "renamed", "secret"));
    EXPECT_EQ(runManual(), "Renamed box: 0 message(s)");
    EXPECT_FALSE(data.read("Seen.ini").contains("[Box]")) << "the old name's list is gone";
    data.write("MailBox.ini", mailbox("Renamed box", dovecot->host(), DovecotServer::plainPort(), "anna", "secret"));
    EXPECT_EQ(runManual(), "Renamed box: 0 message(s)");
}

}  // namespace
