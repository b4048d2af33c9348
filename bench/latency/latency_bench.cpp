// What a user waits for on a real link: Dovecot (STLS) in a network namespace
// behind a veth pair with a round trip added by packet_delayer, and each row
// timed for `pendrake` (the whole process), a pipelined poplib script and
// mpop, all in the same run. The loopback rows run their programs inside the
// namespace, where the server's address is on the loopback device.
//
// usage: latency_bench [--runs N]   (N timed runs per program and row, 3 by default)
#include "bench/latency/delayed_link.h"
#include "bench/latency/timed_process.h"
#include "bench/median_time.h"
#include "bench/sample_message.h"
#include "support/dovecot_server.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kPipelineWindow = 32;
constexpr int kCheckedMailboxes = 5;
constexpr int kMessagesPerCheckedMailbox = 5;
const QString kPassword = QStringLiteral("bench");

// How a program is run for a row, and what its output must hold for the run to count.
struct Program {
    QStringList command;
    QByteArray expected;
};

enum class Measure { Time, PeakMemory };

struct Row {
    QString work;
    double roundTripMs;  // 0: on the namespace's loopback
    Measure measure;
    int runs;
    Program pendrake;
    Program poplib;
    std::optional<Program> mpop;
};

struct Figures {
    double pendrake, poplib;
    std::optional<double> mpop;
};

// A folder in memory where there is one: mpop syncs every message it delivers, and the disk is not what is timed.
QString memoryFolderTemplate() {
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/latency_bench-XXXXXX");
}

// The server, its mailboxes, and the settings each program reads.
class Mailboxes {
public:
    Mailboxes(const DelayedLink& link, const QString& messageMaker) {
        server_.runInNamespace(link.netns(), link.remoteAddress());
        for (const QString& login : {QStringLiteral("list1000"), QStringLiteral("list200"), QStringLiteral("read")})
            server_.addUser(login, kPassword);
        for (int n = 1; n <= kCheckedMailboxes; ++n) server_.addUser(checkLogin(n), kPassword);
        server_.start();
        for (int i = 0; i < 1000; ++i) server_.deliver("list1000", sampleMessage(i));
        for (int i = 0; i < 200; ++i) server_.deliver("list200", sampleMessage(i));
        for (int n = 1; n <= kCheckedMailboxes; ++n)
            for (int i = 0; i < kMessagesPerCheckedMailbox; ++i) server_.deliver(checkLogin(n), sampleMessage(i));
        runChecked({"python3", messageMaker, files_.path(), "qp_text_5mb.eml"});
        QFile text(files_.filePath("qp_text_5mb.eml"));
        if (!text.open(QIODevice::ReadOnly)) throw std::runtime_error("no quoted-printable message");
        server_.deliver("read", text.readAll());
        writeMpopConfig();
    }

    static QString checkLogin(int n) { return QStringLiteral("check%1").arg(n); }
    QString host() const { return server_.host(); }

    // A data folder whose MailBox.ini holds a mailbox (named as its login) for each login.
    QString dataDir(const QStringList& logins) {
        QByteArray ini;
        for (const QString& login : logins)
            ini += QStringLiteral("[%1]\nPopServer=%2\nPort=110\nLogin=%1\nPassword=%3\nSSL=1\n\n")
                       .arg(login, host(), kPassword)
                       .toUtf8();
        const TempDataDir& dir = dataDirs_.emplace_back();
        dir.write("MailBox.ini", ini);
        return dir.path();
    }

    QStringList mpop(const QStringList& arguments) const {
        return QStringList{"mpop", "-C", files_.filePath("mpoprc")} + arguments;
    }

private:
    // One account per login, as Pendrake's mailboxes: STLS, USER and PASS, the certificate unchecked
    // (Pendrake pins it); mail it retrieves goes to a maildir and stays on the server.
    void writeMpopConfig() {
        const QString maildir = files_.filePath("maildir");
        for (const char* folder : {"/cur", "/new", "/tmp"}) QDir().mkpath(maildir + folder);
        QString config = QStringLiteral(
                             "defaults\nport 110\ntls on\ntls_starttls on\ntls_certcheck off\nauth user\n"
                             "password %1\nkeep on\nonly_new off\nuidls_file %2/uidls_%U\ndelivery maildir %3\n")
                             .arg(kPassword, files_.path(), maildir);
        QStringList logins{"list1000", "list200"};
        for (int n = 1; n <= kCheckedMailboxes; ++n) logins << checkLogin(n);
        for (const QString& login : logins)
            config += QStringLiteral("account %1\nhost %2\nuser %1\n").arg(login, host());
        QFile file(files_.filePath("mpoprc"));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0)
            throw std::runtime_error("cannot write the mpop configuration");
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // mpop refuses a readable password
    }

    DovecotServer server_;
    QTemporaryDir files_{memoryFolderTemplate()};
    std::list<TempDataDir> dataDirs_;
};

// The interpreter itself: `python3` may be a version manager's shim, whose start would be timed too.
QString pythonInterpreter() {
    return QString::fromLocal8Bit(runChecked({"python3", "-c", "import sys; print(sys.executable)"}).output.trimmed());
}

std::vector<Row> rowsFor(Mailboxes& mailboxes, const QString& pendrake, const QString& poplib, int runs) {
    const QString host = mailboxes.host();
    const QString interpreter = pythonInterpreter();
    const auto python = [&](const QStringList& arguments) { return QStringList{interpreter, poplib} + arguments; };
    QStringList checked;
    for (int n = 1; n <= kCheckedMailboxes; ++n) checked << Mailboxes::checkLogin(n);
    const QString window = QString::number(kPipelineWindow);
    // Pendrake says "5 message(s)", the others "5 messages".
    const QByteArray checkedLine = QByteArray(Mailboxes::checkLogin(kCheckedMailboxes).toUtf8()) + ": " +
                                   QByteArray::number(kMessagesPerCheckedMailbox) + " message";
    return {
        {"reader listing, 1,000 messages, STLS", 50, Measure::Time, runs,
         {{pendrake, "--data-dir", mailboxes.dataDir({"list1000"}), "--list"}, "Weekly report number 999"},
         {python({"list", host, "list1000", kPassword, window}), "1000 messages listed"},
         Program{mailboxes.mpop({"list1000"}), ""}},
        {"reader listing, 200 messages, STLS", 10, Measure::Time, runs,
         {{pendrake, "--data-dir", mailboxes.dataDir({"list200"}), "--list"}, "Weekly report number 199"},
         {python({"list", host, "list200", kPassword, window}), "200 messages listed"},
         Program{mailboxes.mpop({"list200"}), ""}},
        {"check of 5 STLS mailboxes", 50, Measure::Time, runs,
         {{pendrake, "--data-dir", mailboxes.dataDir(checked), "--check"}, checkedLine},
         {python(QStringList{"check", host, kPassword} + checked), checkedLine},
         Program{mailboxes.mpop(QStringList{"--status-only"} + checked), "5 messages"}},
        {"--check of one STLS mailbox", 0, Measure::Time, runs * 7,
         {{pendrake, "--data-dir", mailboxes.dataDir({"check1"}), "--check"}, "check1: 5 message"},
         {python({"check", host, kPassword, "check1"}), "check1: 5 message"},
         Program{mailboxes.mpop({"--status-only", "check1"}), "5 messages"}},
        {"--read of a 5 MB quoted-printable text", 0, Measure::PeakMemory, runs,
         {{pendrake, "--data-dir", mailboxes.dataDir({"read"}), "--read", "read", "1"}, "a=b"},
         {python({"read", host, "read", kPassword, "1"}), "a=b"},
         std::nullopt},
    };
}

// One program's figure for a row: the median time in seconds, or the highest peak memory in MB.
double measure(const Row& row, const Program& program, const QString& netns) {
    long peakKb = 0;
    const auto runOnce = [&] {
        const ProcessRun run = runChecked(program.command, netns);
        if (!run.output.contains(program.expected))
            throw std::runtime_error((program.command.join(u' ') + " did not print \"" + program.expected + "\":\n" +
                                      QString::fromUtf8(run.output.left(2000) + run.errors))
                                         .toStdString());
        peakKb = std::max(peakKb, run.peakKb);
    };
    // The warm-up runs before the link is slowed (see main), so the timed runs need none.
    const double ms = medianMs(row.runs, runOnce, 0);
    return row.measure == Measure::Time ? ms / 1000 : peakKb / 1024.0;
}

QString ratio(double ours, const std::optional<double>& theirs) {
    return theirs ? QString::number(ours / *theirs, 'f', 2) + u'x' : QStringLiteral("-");
}

QString figure(const std::optional<double>& value, Measure measure) {
    if (!value) return QStringLiteral("-");
    return measure == Measure::Time ? QString::number(*value, 'f', 3) + " s" : QString::number(*value, 'f', 1) + " MB";
}

// `link`: the round trip of a TCP connect on the row's link, measured before the row.
void printRow(const Row& row, const QString& link, const Figures& figures) {
    const QString work = row.roundTripMs > 0 ? QStringLiteral("%1, %2 ms round trip").arg(row.work).arg(row.roundTripMs)
                                             : row.work + QStringLiteral(", loopback");
    std::printf("%-52s %9s %11s %11s %11s %9s %9s\n", qPrintable(work), qPrintable(link),
                qPrintable(figure(figures.pendrake, row.measure)), qPrintable(figure(figures.poplib, row.measure)),
                qPrintable(figure(figures.mpop, row.measure)), qPrintable(ratio(figures.pendrake, figures.poplib)),
                qPrintable(ratio(figures.pendrake, figures.mpop)));
    std::fflush(stdout);
}

int parseRuns(const QStringList& arguments) {
    if (arguments.size() == 1) return 3;
    bool number = false;
    const int runs = arguments.size() == 3 && arguments[1] == "--runs" ? arguments[2].toInt(&number) : 0;
    if (!number || runs < 1) {
        std::fprintf(stderr, "usage: latency_bench [--runs N]\n");
        std::exit(2);
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = parseRuns(app.arguments());
    stopOnSignals();
    // The programs find the trust store as a desktop session leaves it: some shells
    // point these at the bundle, which every TLS client then reads whole.
    qunsetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_DIR");
    try {
        DelayedLink link(PACKET_DELAYER);
        Mailboxes mailboxes(link, BENCH_MESSAGES);
        const std::vector<Row> rows = rowsFor(mailboxes, PENDRAKE_BINARY, POPLIB_PIPELINED, runs);

        // Every program once before timing, on an undelayed link: Pendrake pins the
        // certificate, and nothing later pays for a cold start.
        for (const Row& row : rows)
            for (const Program* program : {&row.pendrake, &row.poplib, row.mpop ? &*row.mpop : nullptr})
                if (program) runChecked(program->command, row.roundTripMs > 0 ? QString() : link.netns());

        std::printf("Dovecot in a network namespace behind a veth pair; round trips added by packet_delayer\n");
        std::printf("median of %d runs per program (%d for the loopback --check); peak memory is the highest seen;\n"
                    "link: a TCP connect's round trip, lo: the programs run in the namespace;\n"
                    "SSL_CERT_FILE and SSL_CERT_DIR unset, as in a desktop session\n\n",
                    runs, runs * 7);
        std::printf("%-52s %9s %11s %11s %11s %9s %9s\n", "work", "link", "Pendrake", "poplib", "mpop",
                    "/poplib", "/mpop");
        double roundTrip = -1;
        QString measured;
        for (const Row& row : rows) {
            const QString netns = row.roundTripMs > 0 ? QString() : link.netns();
            if (row.roundTripMs != roundTrip) {
                roundTrip = row.roundTripMs;
                link.setRoundTrip(roundTrip);
                measured = netns.isEmpty() ? QString::number(link.connectMs(DovecotServer::plainPort()), 'f', 1) + " ms"
                                           : QStringLiteral("lo");
            }
            const Figures figures{measure(row, row.pendrake, netns), measure(row, row.poplib, netns),
                                  row.mpop ? std::optional(measure(row, *row.mpop, netns)) : std::nullopt};
            printRow(row, measured, figures);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "latency_bench: %s\n", error.what());
        return 1;
    }
    std::printf(
        "\nPendrake: `pendrake --list`, `--check` or `--read` with a data folder of these mailboxes,\n"
        "  the whole process.\n"
        "poplib: bench/latency/poplib_pipelined.py, a whole Python process: LIST n and TOP n 0 sent %d messages\n"
        "  at a time and the headers parsed; a check of every mailbox at once, USER, PASS, STAT and QUIT sent\n"
        "  together; RETR parsed with the email package and the text part printed.\n"
        "mpop: a listing is mpop retrieving every message (pipelined, kept, into a maildir: whole messages,\n"
        "  a short line more than the headers); a check is `mpop --status-only` (STAT, LIST and UIDL), one\n"
        "  mailbox after the other; it has no reading to compare. It leaves the certificate unchecked and so\n"
        "  reads no trust store, which Pendrake and poplib read at every start.\n",
        kPipelineWindow);
    return 0;
}
