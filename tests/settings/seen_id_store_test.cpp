/*
 * Tests SeenIdStore, which keeps the set of message ids seen in each mailbox in Seen.ini in the
 * data folder. A list belongs to the mailbox's name together with its server, port and login, so
 * changing any one of these hides the old list. replace overwrites a whole list, and keepOnly
 * drops the lists of mailboxes it is not given.
 */
#include "settings/seen_id_store.h"
#include "support/temp_data_dir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

MailboxEntry work() {
    MailboxEntry entry;
    entry.name = "Work";
    entry.popServer = "pop.example.org";
    entry.port = 110;
    entry.login = "anna";
    return entry;
}

TEST(SeenIdStoreTest, AListIsTheMailboxsOnlyWhileItsServerPortAndLoginStay) {
    TempDataDir dir;
    SeenIdStore store(dir.path());
    // A mailbox with no list gives nullopt, which differs from an empty set.
    EXPECT_FALSE(store.ids(work()).has_value()) << "never checked";
    store.replace(work(), {"a", "b"});
    EXPECT_EQ(store.ids(work()), QSet<QString>({"a", "b"}));

    MailboxEntry otherServer = work(), otherPort = work(), otherLogin = work(), renamed = work();
    otherServer.popServer = "mail.example.org";
    otherPort.port = 995;
    otherLogin.login = "bert";
    renamed.name = "Office";
    // Changing any one of the four fields hides the list.
    for (const MailboxEntry& changed : {otherServer, otherPort, otherLogin, renamed})
        EXPECT_FALSE(store.ids(changed).has_value())
            << changed.name.toStdString() << ' ' << changed.login.toStdString();
    // A fresh store object reads the same file: the list outlives the program.
    EXPECT_EQ(SeenIdStore(dir.path()).ids(work()), QSet<QString>({"a", "b"}));
}

// Each list is what the mailbox holds now, in a file of the user's alone.
TEST(SeenIdStoreTest, ReplacingKeepsOnlyTheIdsPresentAndTheFileIsPrivate) {
    TempDataDir dir;
    SeenIdStore store(dir.path());
    store.replace(work(), {"a", "b", "c"});
    store.replace(work(), {"c", "d"});
    EXPECT_EQ(store.ids(work()), QSet<QString>({"c", "d"}));
    // The section is named after the mailbox and holds the identifying fields, followed by Id1 to
    // IdN.
    EXPECT_EQ(dir.read("Seen.ini"), "[Work]\nPopServer=pop.example.org\nPort=110\nLogin=anna\nId1=c\nId2=d\n");
    EXPECT_FALSE(QFileInfo(dir.file("Seen.ini")).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther));

    store.replace(work(), {});
    // Storing an empty set gives an empty set back, not nullopt.
    EXPECT_EQ(store.ids(work()), QSet<QString>()) << "an empty mailbox is a list too";
}

TEST(SeenIdStoreTest, ListsOfMailboxesNoLongerCountedAreForgotten) {
    TempDataDir dir;
    SeenIdStore store(dir.path());
    MailboxEntry home = work();
    home.name = "Home";
    store.replace(work(), {"a"});
    store.replace(home, {"b"});
    // Names match without case, so "home" keeps Home, and a name with no list is ignored.
    store.keepOnly({"home", "Elsewhere"});
    EXPECT_FALSE(store.ids(work()).has_value());
    EXPECT_EQ(store.ids(home), QSet<QString>({"b"}));
    store.keepOnly({});
    // Keeping nothing leaves the file empty.
    EXPECT_EQ(dir.read("Seen.ini"), "");
}

}  // namespace
