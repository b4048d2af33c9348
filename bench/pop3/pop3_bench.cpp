// Times a full check of one mailbox (connect, CAPA, login, STAT, QUIT) and a
// listing of 1000 messages (LIST n and TOP n 0 each, headers processed as the
// reader does) against a local Dovecot, in plain text, with STLS and with TLS
// from the first byte, and prints the medians beside those of Python's
// poplib doing the same work against the same server in the same run.
#include "bench/median_time.h"
#include "bench/sample_message.h"
#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "support/dovecot_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kCheckRuns = 41;
constexpr int kListRuns = 5;
constexpr int kListedMessages = 1000;

struct Mode {
    const char* name;
    quint16 port;
    bool ssl;
};
const Mode kModes[] = {{"plain", 110, false}, {"stls", 110, true}, {"implicit", 995, true}};

class Session {
public:
    Session(const DovecotServer& server, const Mode& mode, const QString& login) {
        tls_.options = TlsOptions::forMailboxes();
        client_.setHost(server.host());
        client_.setPort(mode.port);
        client_.setUsername(login);
        client_.setPassword("bench");
        if (mode.ssl) {
            client_.setTransport(&tls_);
            client_.setTlsMode(Pop3Client::tlsModeForMailbox(true, mode.port));
        }
        client_.connect();
    }
    ~Session() { client_.disconnect(); }
    Pop3Client& client() { return client_; }

private:
    TlsTransport tls_;
    Pop3Client client_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DovecotServer server;
    server.addUser("check", "bench");
    server.addUser("list", "bench");
    server.start();
    for (int i = 0; i < 5; ++i) server.deliver("check", sampleMessage(i));
    for (int i = 0; i < kListedMessages; ++i) server.deliver("list", sampleMessage(i));

    QJsonObject ours;
    for (const Mode& mode : kModes) {
        ours[QStringLiteral("check %1").arg(mode.name)] = medianMs(kCheckRuns, [&] {
            Session session(server, mode, "check");
            session.client().messageCount();
        });
        ours[QStringLiteral("list %1").arg(mode.name)] = medianMs(kListRuns, [&] {
            Session session(server, mode, "list");
            MailMessage msg;
            const int count = session.client().messageCount();
            for (int number = 1; number <= count; ++number) {
                session.client().messageSize(number);
                session.client().retrieveHeader(number, msg);
            }
        });
    }

    QProcess python;
    python.start("python3", {POPLIB_BENCH, server.host(), "check", "bench", "list", QString::number(kCheckRuns),
                             QString::number(kListRuns)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "poplib baseline failed:\n%s\n", python.readAllStandardError().constData());
        return 1;
    }
    const QJsonObject baseline = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    std::printf("median ms, %d checks and %d listings of %d messages per case\n", kCheckRuns, kListRuns, kListedMessages);
    std::printf("%-16s %10s %10s %8s\n", "case", "Pendrake", "poplib", "ratio");
    for (const Mode& mode : kModes) {
        for (const char* work : {"check", "list"}) {
            const QString key = QStringLiteral("%1 %2").arg(work, mode.name);
            const double mine = ours[key].toDouble(), theirs = baseline[key].toDouble();
            std::printf("%-16s %10.2f %10.2f %8.2f\n", qPrintable(key), mine, theirs, mine / theirs);
        }
    }
    return 0;
}
