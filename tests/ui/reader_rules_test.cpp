/*
 * Checks the reader's rules without a window: which settings problem stops a mailbox from being
 * contacted, how the listing's status line reads, and how rows are renumbered after a delete pass.
 * mailboxSettingsProblem returns the first failing check's catalogue text or nothing.
 * listingStatus builds the line from a message count and a byte total. rowsAfterDeleting takes the
 * rows with a parallel list of removed flags and returns the survivors with new numbers.
 */
#include <gtest/gtest.h>

#include "settings/catalogue_texts.h"
#include "support/temp_data_dir.h"
#include "reader/deleting_pass.h"
#include "reader/listing_pass.h"

namespace {

// Builds a mailbox named Home whose defaults pass every check, so each case changes only the field
// it tests.
MailboxEntry mailbox(const QString& server, int port = 110, const QString& login = "anna",
                     const QString& password = "secret") {
    return MailboxEntry{"Home", server, port, login, password, false};
}

TEST(ReaderRulesTest, FirstFailedSettingsCheckNamesTheProblem) {
    // The checks run in a fixed order (server, port, login, password), so a mailbox with every
    // field empty reports only the server. Port 19 and 65536 fail while 20 and 65535 pass, which
    // sets the accepted range to 20 through 65535. localhost, an address with a login part and a
    // bracketed address with a port are refused; bare or bracketed IPv6 and plain IPv4 addresses
    // pass.
    const LanguageCatalogue english;
    const struct {
        MailboxEntry mailbox;
        const char* problem;  // empty: the mailbox may be contacted
    } cases[] = {
        {mailbox(""), "POP-server not defined"},
        {mailbox("", 0, "", ""), "POP-server not defined"},
        {mailbox("localhost"), "POP-server defined wrong"},
        {mailbox("anna@mail.example.org"), "POP-server defined wrong"},
        {mailbox("[::1]:110"), "POP-server defined wrong"},
        {mailbox("2001:db8::25"), ""},
        {mailbox("[::1]"), ""},
        {mailbox("192.0.2.25"), ""},
        {mailbox("mail.example.org", 19), "Port of server defined wrong"},
        {mailbox("mail.example.org", 65536), "Port of server defined wrong"},
        {mailbox("mail.example.org", 20, ""), "Login not specified"},
        {mailbox("mail.example.org", 65535, "anna", ""), "Password not specified"},
        {mailbox("mail.example.org", 20), ""},
        {mailbox("mail.example.org", 65535), ""},
    };
    // value_or turns "no problem" into an empty string so it compares with the empty expectations;
    // the streamed server and port label a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(mailboxSettingsProblem(c.mailbox, english).value_or(QString()), c.problem)
            << c.mailbox.popServer.toStdString() << ":" << c.mailbox.port;
}

TEST(ReaderRulesTest, LoginAndPasswordShareOneTranslatedText) {
    TempDataDir dir;
    // Only the Error4 entry of the Reader section is given, yet a missing login and a missing
    // password both come back with its text, so the two checks share that one entry.
    dir.write("Test.lng", "[Reader]\nError4=Anmeldung fehlt\n");
    LanguageCatalogue catalogue;
    catalogue.loadFile(dir.file("Test.lng"));
    EXPECT_EQ(mailboxSettingsProblem(mailbox("mail.example.org", 110, ""), catalogue), "Anmeldung fehlt");
    EXPECT_EQ(mailboxSettingsProblem(mailbox("mail.example.org", 110, "anna", ""), catalogue), "Anmeldung fehlt");
}

TEST(ReaderRulesTest, StatusLineCountsWhatTheServersReported) {
    const LanguageCatalogue english;
    // 1536 bytes show as 2 KB: the byte total is shown in whole kilobytes.
    EXPECT_EQ(listingStatus({5, 1536}, true, english),
              "Total: 5 messages, 2 KB. Double click on the letter for reading");
    // With the second argument false the line is the no-new-messages text, even though the count
    // is 3.
    EXPECT_EQ(listingStatus({3, 2560}, false, english), "No new messages");
}

// Only the number and the mailbox matter to renumbering; every other field stays empty or zero.
ReaderRow row(const QString& mailbox, int number) { return ReaderRow{number, mailbox, {}, {}, {}, {}, {}, {}, 0, {}}; }

// Worked example: removing Home 1 and Home 3 leaves Home 2 and Home 4, which become 1 and 2, while
// the Work rows keep 1 and 2.
TEST(ReaderRulesTest, RemainingRowsAreRenumberedAsTheirServerWill) {
    const QList<ReaderRow> rows{row("Home", 1), row("Home", 2), row("Home", 3),
                                row("Home", 4), row("Work", 1), row("Work", 2)};
    const struct {
        QList<bool> removed;
        QList<std::pair<const char*, int>> remaining;
    } cases[] = {
        {{false, false, false, false, false, false},
         {{"Home", 1}, {"Home", 2}, {"Home", 3}, {"Home", 4}, {"Work", 1}, {"Work", 2}}},
        // Removals lower the rows above them in their own mailbox only.
        {{true, false, true, false, false, false}, {{"Home", 1}, {"Home", 2}, {"Work", 1}, {"Work", 2}}},
        {{false, false, false, true, true, false}, {{"Home", 1}, {"Home", 2}, {"Home", 3}, {"Work", 1}}},
        {{true, true, true, true, true, true}, {}},
    };
    for (const auto& c : cases) {
        QList<std::pair<const char*, int>> remaining;
        // removed runs parallel to rows, one flag per row by index.
        const QList<ReaderRow> after = rowsAfterDeleting(rows, c.removed);
        // Asserted first so the index loop below never reads past either list.
        ASSERT_EQ(after.size(), c.remaining.size());
        for (qsizetype i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].mailbox, c.remaining[i].first);
            EXPECT_EQ(after[i].number, c.remaining[i].second);
        }
    }
}

}  // namespace
