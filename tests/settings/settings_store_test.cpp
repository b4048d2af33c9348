/*
 * Tests SettingsStore and Folders. This covers the options in Kestrin.ini with their defaults and
 * lenient reads, the mailboxes in MailBox.ini, and how the data and program folders are chosen.
 * initialiseOptions writes the defaults only where they are missing, while the typed getters see
 * each rewrite of the file made between reads.
 */
#include "settings/settings_store.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(SettingsStoreTest, OptionsGetTheirDefaultsOnceAndSurviveARestart) {
    TempDataDir dir;
    {
        // The block ends this store's life before a second store is built on the same folder.
        SettingsStore store(dir.path(), dir.path());
        store.initialiseOptions();
        EXPECT_EQ(dir.read("Kestrin.ini"),
                  "[Options]\nTimeInterval=15\nPlaySound=0\nSoundFile=\nAutoRun=1\nLanguage=0\nNewMessages=0\n");
        EXPECT_TRUE(QFileInfo::exists(dir.file("Pendrake.ini")));
        // options() gives access to Kestrin.ini, so this write stands in for a user's change.
        store.options().writeInteger("Options", "TimeInterval", 42);
    }
    SettingsStore restarted(dir.path(), dir.path());
    // Initialising again keeps 42 instead of restoring 15.
    restarted.initialiseOptions();
    EXPECT_EQ(restarted.timeInterval(), 42);
}

TEST(SettingsStoreTest, OptionReadsFallBackToTheirDefaults) {
    TempDataDir dir;
    // "abc" is not a number and falls back to 15, "0x3" is read as hex, and a missing NewMessages
    // gives All.
    dir.write("Kestrin.ini", "[Options]\nTimeInterval=abc\nLanguage=0x3\n");
    SettingsStore store(dir.path(), dir.path());
    EXPECT_EQ(store.timeInterval(), 15);
    EXPECT_EQ(store.languageIndex(), 3);
    EXPECT_EQ(store.newMessagesRule(), NewMessagesRule::All);
}

// 2 counts unseen mail; every other value but 0 is true, as the boolean it was.
TEST(SettingsStoreTest, NewMessagesChoosesWhatIsCounted) {
    // 2 in any form gives Unseen, other nonzero values give LastHour, and 0 or text that is not a
    // number gives All.
    const std::pair<const char*, NewMessagesRule> cases[] = {
        {"0", NewMessagesRule::All},        {"abc", NewMessagesRule::All},       {"1", NewMessagesRule::LastHour},
        {"5", NewMessagesRule::LastHour},   {"-1", NewMessagesRule::LastHour},   {"2", NewMessagesRule::Unseen},
        {"0x2", NewMessagesRule::Unseen},
    };
    TempDataDir dir;
    SettingsStore store(dir.path(), dir.path());
    for (const auto& [value, rule] : cases) {
        // The same store sees each rewrite of the file.
        dir.write("Kestrin.ini", QByteArray("[Options]\nNewMessages=") + value + "\n");
        EXPECT_EQ(store.newMessagesRule(), rule) << value;
    }
}

TEST(SettingsStoreTest, MailboxesAreReadInFileOrderWithTheCallersPortDefault) {
    TempDataDir dir;
    dir.write("MailBox.ini", "[Work]\nPopServer=pop.work.org\nLogin=me\nPassword=pw\nSSL=2\n[Home]\nPort=995\n");
    SettingsStore store(dir.path(), dir.path());
    EXPECT_EQ(store.mailboxNames(), (QStringList{"Work", "Home"}));
    // The name matches without case. With no Port key, PortDefaultForCheck gives 0 and
    // PortDefaultForReader gives 110, while a Port in the file wins over either, and SSL=2 reads
    // as true.
    const MailboxEntry work = store.mailbox("work", MailboxKeys::PortDefaultForCheck);
    EXPECT_EQ(work.popServer, "pop.work.org");
    EXPECT_EQ(work.port, 0);
    EXPECT_TRUE(work.ssl);
    EXPECT_EQ(store.mailbox("Work", MailboxKeys::PortDefaultForReader).port, 110);
    EXPECT_EQ(store.mailbox("Home", MailboxKeys::PortDefaultForReader).port, 995);
}

// The default folder falls back to the program folder; a folder the user
// asked for never does: settings must not land where they did not say.
TEST(FoldersTest, DataFolderIsCreatedPrivateAndOnlyTheDefaultFallsBack) {
    TempDataDir dir;
    // Missing parent folders are created, and the result ends with "/".
    const QString created = Folders::dataFolder(dir.file("a/b/Pendrake"), dir.path());
    EXPECT_EQ(created, dir.file("a/b/Pendrake/"));
    const auto permissions = QFileInfo(dir.file("a/b/Pendrake")).permissions();
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther));

    qputenv("XDG_CONFIG_HOME", dir.file("config").toUtf8());
    // An empty folder asks for the default, $XDG_CONFIG_HOME/Pendrake/. When that path is a plain
    // file, the default falls back to the program folder.
    EXPECT_EQ(Folders::dataFolder(QString(), "/program/"), dir.file("config/Pendrake/"));
    dir.write("plain-file", "x");
    qputenv("XDG_CONFIG_HOME", dir.file("plain-file").toUtf8());
    EXPECT_EQ(Folders::dataFolder(QString(), "/program/"), "/program/");
    // The variable is removed so that it does not reach later tests.
    qunsetenv("XDG_CONFIG_HOME");

    // A folder the user named that cannot be used throws DataFolderError instead of falling back.
    for (const QString& unusable : {dir.file("plain-file/sub"), dir.file("plain-file")})
        EXPECT_THROW(Folders::dataFolder(unusable, "/program/"), DataFolderError) << unusable.toStdString();
}

// MailBox.ini holds passwords: one that others may read is made private at start.
TEST(SettingsStoreTest, MailboxFileReadableByOthersIsMadePrivate) {
    TempDataDir dir;
    SettingsStore store(dir.path(), dir.path());
    // The result is false with no file, true when the permissions were changed, and false again
    // once the file is private.
    EXPECT_FALSE(store.makeMailboxesPrivate()) << "no file yet";
    dir.write("MailBox.ini", "[Work]\nPassword=secret\n");
    QFile::setPermissions(dir.file("MailBox.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(store.makeMailboxesPrivate());
    const auto permissions = QFileInfo(dir.file("MailBox.ini")).permissions();
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_FALSE(store.makeMailboxesPrivate()) << "already private";
}

TEST(FoldersTest, ProgramFolderIsTheFirstThatHoldsTheLanguageFiles) {
    TempDataDir current, executable, installed;
    QDir(installed.path()).mkdir("Languages");
    // The first folder holding Languages wins, in the order current, executable, installed.
    EXPECT_EQ(Folders::programFolder(current.path(), executable.path(), installed.path()), installed.path());
    QDir(executable.path()).mkdir("Languages");
    EXPECT_EQ(Folders::programFolder(current.path(), executable.path(), installed.path()), executable.path());
    QDir(current.path()).mkdir("Languages");
    EXPECT_EQ(Folders::programFolder(current.path(), executable.path(), installed.path()), current.path());
    TempDataDir bare;
    // When no folder holds Languages, the current folder is used.
    EXPECT_EQ(Folders::programFolder(bare.path(), "/nonexistent", ""), bare.path());
}

}  // namespace
