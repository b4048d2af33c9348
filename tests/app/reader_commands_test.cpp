// --list and --read: the reader's passes without a window, printed as JSON.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "support/dovecot_server.h"
#include "support/temp_data_dir.h"

namespace {

// Runs the program with the given arguments, checks the exit code and that no log line holds CR or
// LF, and returns the printed JSON object.
QJsonObject run(const QStringList& arguments, int exitCode) {
    QProcess pendrake;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // UTC0 and C.UTF-8 fix the time zone and text encoding, so printed times and non-ASCII
    // subjects match the literals below.
    environment.insert("TZ", "UTC0");
    environment.insert("LC_ALL", "C.UTF-8");
    pendrake.setProcessEnvironment(environment);
    pendrake.start(PENDRAKE_BINARY, arguments);
    EXPECT_TRUE(pendrake.waitForFinished(60000));
    // Standard error goes into the failure message to show why the code differs.
    EXPECT_EQ(pendrake.exitCode(), exitCode) << pendrake.readAllStandardError().constData();
    const QJsonObject printed = QJsonDocument::fromJson(pendrake.readAllStandardOutput()).object();
    // A missing log key gives an empty array, so outputs without a log pass this check trivially.
    for (const QJsonValue& line : printed["log"].toArray()) {
        const QString text = line.toString();
        EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n')) << text.toStdString();
    }
    return printed;
}

TEST(ReaderCommandsTest, ListAndReadPrintRowsTextAndLog) {
    DovecotServer dovecot;
    dovecot.addUser("anna", "secret");
    dovecot.start();
    // The subject is Q-encoded UTF-8 and is expected decoded in the row; the Date has a +0000
    // offset, so under UTC0 the local time and dateUtc agree.
    const QByteArray message =
        "From: Anna Berg <anna@example.org>\r\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe?=\r\n"
        "Date: Sat, 14 Mar 2026 08:50:07 +0000\r\nMessage-ID: <1@x>\r\n\r\nHello,\r\nsee you.\r\n";
    dovecot.deliver("anna", message);
    TempDataDir data;
    // Away names a server that cannot be reached and has no port or login, which makes the listing
    // exit with 1.
    data.write("MailBox.ini", "[Home]\nPopServer=" + dovecot.host().toUtf8() +
                                  "\nPort=110\nLogin=anna\nPassword=secret\n[Away]\nPopServer=nowhere\n");

    // Away has no usable server: the listing shows what it could, and says a mailbox failed.
    const QJsonObject list = run({"--list", "--data-dir", data.path()}, 1);
    // size is the display value and bytes the exact message length; a message this short shows as
    // 0 KB.
    const QJsonObject expectedRow{{"number", 1},         {"mailbox", "Home"},   {"subject", "Grüße"},
                                  {"from", "Anna Berg"}, {"size", "0 KB"},      {"date", "14 Mar 2026"},
                                  {"time", "08:50:07"},  {"messageId", "<1@x>"}, {"bytes", message.size()},
                                  {"dateUtc", "2026-03-14T08:50:07Z"}};
    EXPECT_EQ(list["rows"].toArray(), QJsonArray({expectedRow}));
    const QJsonArray log = list["log"].toArray();
    // Four log entries for this run; endsWith leaves whatever precedes the mailbox name in the
    // first entry unchecked.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].toString().endsWith(" Home: Connected"));
    EXPECT_EQ(log[3].toString(), "Warning: Away POP-server defined wrong");
    EXPECT_EQ(list["status"].toString(), "Total: 1 messages, 0 KB. Double click on the letter for reading");

    // Message numbers count from 1 within the mailbox, as in the listing row.
    const QJsonObject read = run({"--read", "Home", "1", "--data-dir", data.path()}, 0);
    EXPECT_EQ(read["caption"].toString(), dovecot.host() + " 14 Mar 2026 08:50:07 anna@example.org wrote:");
    EXPECT_EQ(read["lines"].toArray(), QJsonArray({"Hello,", "see you."}));
    EXPECT_EQ(read["log"].toArray(), QJsonArray());

    // Home holds no second message: exit code 1, an empty caption and a single log entry.
    const QJsonObject missing = run({"--read", "Home", "2", "--data-dir", data.path()}, 1);
    EXPECT_EQ(missing["caption"].toString(), "");
    EXPECT_EQ(missing["log"].toArray().size(), 1);
}

// --read shows the text of a message in the chosen language, attachments listed after it.
TEST(ReaderCommandsTest, ReadListsAttachmentsInTheChosenLanguage) {
    DovecotServer dovecot;
    dovecot.addUser("anna", "secret");
    dovecot.start();
    QFile fixture(QStringLiteral(PENDRAKE_FIXTURES_DIR "/attachments_listed_after_text.eml"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    dovecot.deliver("anna", fixture.readAll());
    TempDataDir data;
    data.write("MailBox.ini", "[Home]\nPopServer=" + dovecot.host().toUtf8() + "\nPort=110\nLogin=anna\nPassword=secret\n");
    // With this language setting, attachment lines start with Anhang instead of the Attachment
    // seen with defaults, while the message text stays as sent.
    data.write("Kestrin.ini", "[Options]\nLanguage=4\n");
    data.write("Pendrake.ini", "");

    const QJsonObject read = run({"--read", "Home", "1", "--data-dir", data.path()}, 0);
    EXPECT_EQ(read["lines"].toArray(),
              QJsonArray({"Three files attached.", "", "Anhang: résumé.pdf (application/pdf, 2 KB)",
                          "Anhang: фото.png (image/png, 0 KB)", "Anhang: application/octet-stream (0 KB)"}));
}

}  // namespace
