// The reader's passes against a real Dovecot with fixture messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "settings/catalogue_texts.h"
#include "support/dovecot_server.h"
#include "support/pinned_time_zone.h"
#include "support/temp_data_dir.h"
#include "reader/deleting_pass.h"
#include "reader/listing_pass.h"
#include "reader/reading_pass.h"

namespace {

// A message of exactly `size` bytes as the server counts them (CR LF line ends).
QByteArray messageOfSize(int size, const QByteArray& header) {
    // The empty line ends the header, so everything added after it is body.
    QByteArray message = header + "\r\n";
    const QByteArray line = "Some text of the message body, line after line.\r\n";
    while (message.size() + line.size() <= size - 2) message += line;
    // Padding with 'x' fills the gap exactly, so the result is `size` bytes; for example 511 with
    // a 300-byte header and its CR LF gives four 50-byte lines, 7 'x' and CR LF.
    message += QByteArray(size - 2 - message.size(), 'x') + "\r\n";
    return message;
}

QByteArray numbered(int n) {
    return QStringLiteral(
               "From: Sender %1 <s%1@example.org>\r\nSubject: Message %1\r\n"
               "Date: Sat, 14 Mar 2026 08:%2:00 +0000\r\nMessage-ID: <m%1@example.org>\r\n\r\nBody %1\r\n")
        .arg(n)
        .arg(n, 2, 10, QChar(u'0'))
        .toUtf8();
}

// Fixture files may have LF or CR LF line ends; collapsing CR LF to LF first keeps the second
// replace from turning an existing CR LF into CR CR LF.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(PENDRAKE_FIXTURES_DIR "/") + name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll().replace("\r\n", "\n").replace("\n", "\r\n");
}

// One Dovecot for the suite; every test that changes a mailbox has its own login.
class ReaderPassesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv4); }
    // Shared by both suites, only the address family differs; the server is started before
    // anything is delivered to it.
    static void startDovecot(DovecotServer::Family family) {
        dovecot = new DovecotServer(family);
        for (const char* login : {"anna", "bert", "carl", "dora", "emil", "fred", "gina", "hugo", "ilse", "jan"})
            dovecot->addUser(login, "secret");
        dovecot->start();
        // 511, 1536 and 2560 bytes are chosen so the listing shows them as 0 KB, 2 KB and 2 KB.
        dovecot->deliver("anna", messageOfSize(511,
                                               "From: Anna <anna@example.org>\r\nSubject: =?utf-8?B?SGVsbG8=?=\r\n"
                                               "Date: Sat, 14 Mar 2026 08:50:00 +0000\r\nMessage-ID: <a1@x>\r\n"));
        dovecot->deliver("anna", messageOfSize(1536,
                                               "From: bert@example.org\r\nSubject: Plain address\r\n"
                                               "Date: Sat, 14 Mar 2026 07:05:31 +0000\r\nMessage-ID: <a2@x>\r\n"));
        dovecot->deliver("bert", messageOfSize(2560, "Subject: Nobody sent this\r\n"));
        dovecot->deliver("bert", fixture("alternative_qp_utf8_and_html.eml"));
        dovecot->deliver("jan", fixture("nested_mixed_with_pdf.eml"));
        // Five logins get three numbered messages each, so their deleting and reading tests can
        // change a mailbox without touching another test's messages.
        for (const char* login : {"carl", "emil", "fred", "gina", "hugo"})
            for (int n = 1; n <= 3; ++n) dovecot->deliver(login, numbered(n));
        for (const char* login : {"dora", "ilse"}) dovecot->deliver(login, numbered(4));
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }

    // Each call writes one mailbox section named `name`; the listing expectations below assume the
    // passes go through the mailboxes in the order they were added.
    void addMailbox(const QString& name, const QString& login, const QString& server = dovecot->host(),
                    int port = DovecotServer::plainPort(), const QString& password = "secret", bool ssl = false) {
        IniFile& ini = settings.mailboxes();
        ini.writeString(name, MailboxKeys::PopServer, server);
        ini.writeInteger(name, MailboxKeys::Port, port);
        ini.writeString(name, MailboxKeys::Login, login);
        ini.writeString(name, MailboxKeys::Password, password);
        ini.writeBool(name, MailboxKeys::SSL, ssl);
    }

    // Runs one listing pass over every configured mailbox and appends every row it reports to
    // `rows`, so later deleting and reading calls can index into them.
    ListingTotals list() {
        ListingPass pass(context);
        pass.rowListed = [this](const ReaderRow& row) { rows.append(row); };
        return pass.run();
    }

    // Turns a test on a row into the index callback the deleting pass asks; it looks `rows` up
    // when called, not when built.
    DeletingPass::CheckedRow checkedWhere(const std::function<bool(const ReaderRow&)>& wanted) const {
        return [this, wanted](qsizetype i) { return wanted(rows[i]); };
    }
    static DeletingPass::CheckedRow checks(const QList<bool>& checked) {
        // `QList::value` returns false for an index past the end, so a shorter list leaves the
        // remaining rows unchecked.
        return [checked](qsizetype i) { return checked.value(i); };
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so every test of a suite talks
    // to the same server.
    static DovecotServer* dovecot;
    PinnedTimeZone utc{"UTC0"};
    TempDataDir dir;
    SettingsStore settings{dir.path(), dir.path()};
    LanguageCatalogue catalogue;
    // With the time zone pinned to UTC, every log line starts with 09:00:00.
    QDateTime now{QDate(2026, 3, 14), QTime(9, 0)};
    ReaderState state;
    QStringList log;
    QList<ReaderRow> rows;
    std::function<void()> betweenSteps;  // what the user does while a pass runs
    // The clock returns `now`, the log callback appends to `log`, and the last hook runs between
    // steps of a pass so a test can act like a user pressing Cancel.
    ReaderContext context{settings,
                          catalogue,
                          [this] { return now; },
                          state,
                          [this](const QString& line) { log << line; },
                          [this] {
                              // `betweenSteps` is empty unless a test sets it, and calling an
                              // empty std::function would throw.
                              if (betweenSteps) betweenSteps();
                          }};
};

DovecotServer* ReaderPassesTest::dovecot = nullptr;

TEST_F(ReaderPassesTest, ListsTwoMailboxesWithLogAndTotals) {
    addMailbox("Home", "anna");
    // SSL on the plain port means the session switches to TLS with STLS, which the server log
    // check at the end of this test confirms.
    addMailbox("Work", "bert", dovecot->host(), DovecotServer::plainPort(), "secret", true);  // over STLS
    const ListingTotals totals = list();

    EXPECT_EQ(log, QStringList({"09:00:00 Home: Connected", "09:00:00 Home: Check for new messages",
                                "09:00:00 Home: Disconnected", "09:00:00 Work: Connected",
                                "09:00:00 Work: Check for new messages", "09:00:00 Work: Disconnected"}));
    ASSERT_EQ(rows.size(), 4);
    const ReaderRow& first = rows[0];
    // The 511-byte message shows as 0 KB, and its Date header at 08:50 UTC shows as 08:50:00.
    EXPECT_EQ(QStringList({QString::number(first.number), first.mailbox, first.subject, first.from, first.size,
                           first.date, first.time, first.messageId}),
              QStringList({"1", "Home", "Hello", "Anna", "0 KB", "14 Mar 2026", "08:50:00", "<a1@x>"}));
    // A sender without a display name shows the address, a message without From nobody.
    EXPECT_EQ(rows[1].from, "bert@example.org");
    EXPECT_EQ(rows[1].time, "07:05:31");
    EXPECT_EQ(rows[2].from, "");
    EXPECT_EQ(rows[2].mailbox, "Work");
    // Bert's second message is the multipart fixture, listed as number 2 of the Work mailbox.
    EXPECT_EQ(rows[3].number, 2);
    EXPECT_EQ(rows[3].subject, "Lunch");
    QStringList sizes;
    for (const ReaderRow& row : rows.first(3)) sizes << row.size;
    EXPECT_EQ(sizes, QStringList({"0 KB", "2 KB", "2 KB"}));  // 511, 1536 and 2560 bytes
    EXPECT_EQ(totals.messages, 4);
    // `fixture()` returns CR LF line ends, so its size matches what the server counts and reports.
    EXPECT_EQ(totals.bytes, 511 + 1536 + 2560 + fixture("alternative_qp_utf8_and_html.eml").size());
    EXPECT_EQ(state.mode, ReaderMode::Idle);
    EXPECT_FALSE(state.reading);
    EXPECT_TRUE(dovecot->log().contains(QRegularExpression("Login: user=<bert>.*TLS"))) << dovecot->log().toStdString();
}

// Each mailbox that cannot be listed gives exactly one warning line, in the order the mailboxes
// were added, and no rows.
TEST_F(ReaderPassesTest, EveryMailboxThatCannotBeListedGetsItsWarningLine) {
    addMailbox("NoServer", "anna", "");
    addMailbox("Single", "anna", "localhost");
    addMailbox("At", "anna", "anna@example.org");
    addMailbox("Port19", "anna", dovecot->host(), 19);
    addMailbox("Port65536", "anna", dovecot->host(), 65536);
    addMailbox("NoLogin", "");
    addMailbox("NoPassword", "anna", dovecot->host(), 110, "");
    addMailbox("WrongPassword", "anna", dovecot->host(), 110, "wrong");
    addMailbox("Closed", "anna", dovecot->host(), 2111);
    list();
    EXPECT_EQ(log,
              QStringList({"Warning: NoServer POP-server not defined", "Warning: Single POP-server defined wrong",
                           "Warning: At POP-server defined wrong", "Warning: Port19 Port of server defined wrong",
                           "Warning: Port65536 Port of server defined wrong", "Warning: NoLogin Login not specified",
                           "Warning: NoPassword Password not specified",
                           "Warning: Authentication failed (WrongPassword)",
                           "Warning: Connection refused (Closed)"}));
    EXPECT_TRUE(rows.isEmpty());
}

// Of the alternative only the plain text shows; the attachment is listed after it.
TEST_F(ReaderPassesTest, ReadingAMultipartMessageShowsItsPlainTextAndListsItsAttachment) {
    addMailbox("Work", "jan");
    list();
    // Clearing the log leaves only what reading writes, which must be nothing.
    log.clear();
    ASSERT_EQ(rows.size(), 1);
    const ReadingResult read = ReadingPass(context).run(rows[0]);
    // The caption joins the server host, the row's date and time, and the sender's address.
    EXPECT_EQ(read.caption, dovecot->host() + " " + rows[0].date + " " + rows[0].time + " ana@example.org wrote:");
    EXPECT_EQ(read.lines, QStringList({"The report is attached.", "", "Attachment: q4_final_.pdf (application/pdf, 0 KB)"}));
    EXPECT_TRUE(log.isEmpty());  // reading writes no event lines
    EXPECT_EQ(state.mode, ReaderMode::Idle);
}

TEST_F(ReaderPassesTest, DeletesCheckedRowsAcrossTwoMailboxesInLogOrder) {
    addMailbox("Carl", "carl");
    addMailbox("Dora", "dora");
    list();
    log.clear();
    const DeleteOutcome outcome = DeletingPass(context).run(
        rows, checkedWhere([](const ReaderRow& row) { return row.mailbox == "Dora" || row.number != 2; }));
    EXPECT_EQ(log, QStringList({"09:00:00 Carl: Connected", "09:00:00 Carl: Deleting <m1@example.org>",
                                "09:00:00 Carl: Deleting <m3@example.org>", "09:00:00 Dora: Connected",
                                "09:00:00 Dora: Deleting <m4@example.org>", "09:00:00 Dora: Disconnected"}));
    EXPECT_EQ(outcome.deletedCount, 3);
    EXPECT_EQ(outcome.removed, QList<bool>({true, false, true, true}));
    // Carl keeps only the unchecked message 2.
    EXPECT_EQ(dovecot->messageCount("carl"), 1);
    EXPECT_EQ(dovecot->messageCount("dora"), 0);
    // The surviving Carl row is renumbered to match the server after the delete is committed.
    const QList<ReaderRow> remaining = rowsAfterDeleting(rows, outcome.removed);
    ASSERT_EQ(remaining.size(), 1);
    EXPECT_EQ(remaining[0].number, 1);  // message 2 is message 1 once message 1 is gone
}

// Another client deleted message 1: numbers 2 and 3 no longer hold what was listed.
TEST_F(ReaderPassesTest, MessageIdGuardKeepsRowsWhoseNumberNowHoldsAnotherMessage) {
    addMailbox("Emil", "emil");
    list();
    log.clear();
    {
        // A separate session deletes message 1 and commits it on disconnect, so the server now
        // holds what was listed as 2 and 3 under numbers 1 and 2.
        Pop3Client other;
        other.setHost(dovecot->host());
        other.setPort(DovecotServer::plainPort());
        other.setUsername("emil");
        other.setPassword("secret");
        other.connect();
        ASSERT_TRUE(other.deleteMessage(1));
        other.disconnect();
    }
    // Row number 2 now points at the message listed as 3; the Message-ID check refuses to show it.
    const ReadingResult read = ReadingPass(context).run(rows[1]);
    EXPECT_TRUE(read.caption.isEmpty());
    EXPECT_TRUE(read.lines.isEmpty());
    EXPECT_EQ(log, QStringList({"Warning: Emil message is no longer at that number"}));

    log.clear();
    // Rows 2 and 3 are checked, but neither number still holds its listed message, so nothing is
    // deleted.
    const DeleteOutcome outcome = DeletingPass(context).run(rows, checks({false, true, true}));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], "09:00:00 Emil: Connected");
    EXPECT_TRUE(log[1].startsWith("Warning: ")) << log[1].toStdString();  // TOP 3 refused: no message 3 now
    EXPECT_EQ(log[2], "09:00:00 Emil: Disconnected");
    EXPECT_EQ(outcome.deletedCount, 0);
    EXPECT_EQ(outcome.removed, QList<bool>({false, false, false}));
    EXPECT_EQ(dovecot->messageCount("emil"), 2);
}

TEST_F(ReaderPassesTest, ReadingARenumberedRowAfterACommittedDeleteShowsItsOwnMessage) {
    addMailbox("Fred", "fred");
    list();
    // Only message 1 is checked and the session is closed normally, so the delete is committed.
    const DeleteOutcome outcome = DeletingPass(context).run(rows, checks({true, false, false}));
    ASSERT_EQ(outcome.deletedCount, 1);
    rows = rowsAfterDeleting(rows, outcome.removed);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].number, 2);
    log.clear();
    // The renumbered row 2 must fetch the message listed as 3, whose body is "Body 3".
    const ReadingResult read = ReadingPass(context).run(rows[1]);
    EXPECT_EQ(read.lines, QStringList({"Body 3"}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ReaderPassesTest, CancelDuringListingKeepsTheRowsGatheredSoFar) {
    addMailbox("Anna", "anna");
    addMailbox("Gina", "gina");
    addMailbox("Ilse", "ilse");
    ListingPass pass(context);
    pass.rowListed = [this](const ReaderRow& row) { rows.append(row); };
    // The user cancels as soon as the second mailbox has listed one row.
    betweenSteps = [&] {
        // The check on `state.reading` makes the cancel happen only once; three rows means Anna's
        // two plus Gina's first.
        if (rows.size() == 3 && state.reading) {
            state.reading = false;
            pass.abandonConnection();
        }
    };
    const ListingTotals totals = pass.run();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].mailbox, "Gina");
    // Totals take Gina's whole STAT count, 3, even though only one of her rows was listed.
    EXPECT_EQ(totals.messages, 2 + 3);
    EXPECT_EQ(log.filter("Ilse").size(), 0);
    EXPECT_EQ(log.last(), "09:00:00 Gina: Disconnected");
    EXPECT_EQ(state.mode, ReaderMode::Idle);
}

TEST_F(ReaderPassesTest, CancelledDeletePassRemovesNothing) {
    addMailbox("Hugo", "hugo");
    addMailbox("Ilse", "ilse");
    list();
    log.clear();
    DeletingPass pass(context);
    betweenSteps = [&] {
        // Cancels right after the first DELE was sent, so Hugo's session is dropped while a
        // deletion is pending.
        if (log.size() == 2 && state.reading) {  // "Connected", then the first "Deleting"
            state.reading = false;
            pass.abandonConnection();
        }
    };
    const DeleteOutcome outcome = pass.run(rows, checks({true, true, true, true}));
    EXPECT_EQ(log, QStringList({"09:00:00 Hugo: Connected", "09:00:00 Hugo: Deleting <m1@example.org>",
                                "09:00:00 Hugo: Disconnected"}));
    // The session ended without QUIT: the server keeps message 1 and nothing counts as deleted.
    EXPECT_EQ(outcome.deletedCount, 0);
    EXPECT_EQ(outcome.removed, QList<bool>({false, false, false, false}));
    // Without QUIT the server does not commit, so Hugo keeps all three messages and Ilse, never
    // reached, keeps hers.
    EXPECT_EQ(dovecot->messageCount("hugo"), 3);
    EXPECT_EQ(dovecot->messageCount("ilse"), 1);
}

}  // namespace

namespace {

// The same Dovecot listening on ::1 only, its mailboxes written as IPv6 addresses.
class ReaderPassesIpv6Test : public ReaderPassesTest {
protected:
    // This static hides the base one, so gtest starts the server on IPv6 for this suite while the
    // inherited TearDownTestSuite still deletes it.
    static void SetUpTestSuite() { startDovecot(DovecotServer::Family::IPv6); }
};

TEST_F(ReaderPassesIpv6Test, ListsReadsAndDeletesOverStlsAndTls) {
    // The bracketed form on the plain port with STLS, and the bare form on the implicit TLS port.
    addMailbox("Carl", "carl", "[::1]", DovecotServer::plainPort(), "secret", true);
    addMailbox("Dora", "dora", "::1", DovecotServer::implicitTlsPort(), "secret", true);
    list();
    EXPECT_EQ(log, QStringList({"09:00:00 Carl: Connected", "09:00:00 Carl: Check for new messages",
                                "09:00:00 Carl: Disconnected", "09:00:00 Dora: Connected",
                                "09:00:00 Dora: Check for new messages", "09:00:00 Dora: Disconnected"}));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].subject, "Message 4");

    const ReadingResult read = ReadingPass(context).run(rows[3]);
    // The caption shows the host as written in the settings, without brackets here.
    EXPECT_EQ(read.caption, "::1 " + rows[3].date + " " + rows[3].time + " s4@example.org wrote:");
    EXPECT_EQ(read.lines, QStringList({"Body 4"}));

    // Deletes Carl's message 1 and Dora's only message, so Carl keeps two and Dora none.
    const DeleteOutcome outcome = DeletingPass(context).run(rows, checks({true, false, false, true}));
    EXPECT_EQ(outcome.deletedCount, 2);
    EXPECT_EQ(dovecot->messageCount("carl"), 2);
    EXPECT_EQ(dovecot->messageCount("dora"), 0);
}

}  // namespace
