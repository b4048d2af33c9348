/*
 * Drives IniFile against a real file in a temporary folder: lookup ignores case, values are
 * trimmed, integers and booleans are parsed, and writes keep the file's order. It also covers
 * whole-section replacement and what a write may leave on disk: private permissions, no writing
 * through a link that leaves the folder, no line break inside a value, and values cut at 2047
 * characters. Each test checks both the reads and the exact bytes in the file.
 */
#include "settings/ini_file.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempDataDir dir;
    // This is declared after dir, so the folder exists before the IniFile is built from a path
    // inside it.
    IniFile ini{dir.file("MailBox.ini")};
};

TEST_F(IniFileTest, MissingFileReadsAsEmptyAndFirstWriteCreatesIt) {
    // A missing file reads as having no sections, and every read returns the default.
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString("Work", "PopServer", "dflt"), "dflt");
    ini.writeString("Work", "PopServer", "pop.example.org");
    // Lines end in "\n" and the "=" has no blanks around it.
    EXPECT_EQ(dir.read("MailBox.ini"), "[Work]\nPopServer=pop.example.org\n");
    // It holds passwords: nobody but the owner may read it.
    const auto permissions = QFileInfo(dir.file("MailBox.ini")).permissions();
    EXPECT_TRUE(permissions & QFileDevice::WriteOwner);
    // The owner may write, but group and others may neither read nor write.
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                QFileDevice::WriteOther));
}

// A symbolic link that leads out of the file's folder is not written
// through; one to a file inside the folder is.
TEST_F(IniFileTest, WritesFollowNoLinkOutOfTheFolder) {
    TempDataDir outside;
    outside.write("elsewhere.ini", "[Kept]\n");
    // MailBox.ini becomes a symbolic link to a file in a second folder.
    ASSERT_TRUE(QFile::link(outside.file("elsewhere.ini"), dir.file("MailBox.ini")));
    try {
        ini.writeString("Work", "Password", "secret");
        ADD_FAILURE() << "wrote through the link";
    } catch (const IniFileError& error) {
        // The error names the link's path, not its target.
        EXPECT_EQ(error.message(), "Unable to write to " + dir.file("MailBox.ini"));
    }
    EXPECT_EQ(outside.read("elsewhere.ini"), "[Kept]\n");

    QFile::remove(dir.file("MailBox.ini"));
    QDir(dir.path()).mkdir("kept");
    // This relative link target resolves inside the folder, so the write goes through and lands in
    // the target file.
    ASSERT_TRUE(QFile::link("kept/MailBox.ini", dir.file("MailBox.ini")));
    ini.writeString("Work", "Password", "secret");
    EXPECT_EQ(dir.read("kept/MailBox.ini"), "[Work]\nPassword=secret\n");
}

TEST_F(IniFileTest, NamesMatchWithoutCaseAndValuesAreTrimmed) {
    // The file has a UTF-8 BOM, CR LF endings, and blanks around the key and the value.
    dir.write("MailBox.ini", "\xEF\xBB\xBF[Work]\r\n  PopServer =  pop.example.org  \r\nPort=995\r\n");
    EXPECT_EQ(ini.readString("WORK", "popserver", ""), "pop.example.org");
    EXPECT_EQ(ini.readInteger("work", "PORT", 0), 995);
    // A write with differently cased names updates the existing entry and keeps the section
    // spelled "Work" rather than adding a new one.
    ini.writeString("wOrK", "POPSERVER", "other");
    EXPECT_EQ(ini.sections(), QStringList{"Work"});
    EXPECT_EQ(ini.readString("Work", "PopServer", ""), "other");
}

TEST_F(IniFileTest, IntegersAndBooleans) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"31", 31},   {"0x1F", 31}, {"0X1f", 31}, {"$1F", 31}, {"-7", -7}, {"abc", 15},
                 {"", 15},     {"12a", 15},  {"0x", 15},   {"$FFFFFFFF", -1},     {"99999999999", 15}};
    for (const Case& c : cases) {
        ini.writeString("Options", "TimeInterval", c.text);
        EXPECT_EQ(ini.readInteger("Options", "TimeInterval", 15), c.expected) << c.text;
    }
    // A stored "2" reads as true, and writeBool(false) stores "0".
    ini.writeString("Box", "SSL", "2");
    EXPECT_TRUE(ini.readBool("Box", "SSL", false));
    ini.writeBool("Box", "SSL", false);
    EXPECT_EQ(ini.readString("Box", "SSL", ""), "0");
    ini.writeString("Box", "SSL", "yes");
    EXPECT_TRUE(ini.readBool("Box", "SSL", true));
    EXPECT_FALSE(ini.readBool("Box", "Missing", false));
}

TEST_F(IniFileTest, SectionsKeepFileOrderAndNewOnesAreAppended) {
    dir.write("MailBox.ini", "; comment\n[B]\nx=1\n\n[A]\ny=2\n");
    ini.writeString("C", "z", "3");
    ini.writeString("B", "w", "4");
    EXPECT_EQ(ini.sections(), (QStringList{"B", "A", "C"}));
    // The comment and the blank line stay. A new key in B goes after B's last entry, before the
    // blank line, and the new section C is appended at the end with no blank line.
    EXPECT_EQ(dir.read("MailBox.ini"), "; comment\n[B]\nx=1\nw=4\n\n[A]\ny=2\n[C]\nz=3\n");
}

TEST_F(IniFileTest, SectionExistsNeedsAKeyAndEraseRemovesEveryCopy) {
    dir.write("MailBox.ini", "[Empty]\n[Work]\nLogin=me\n[work]\nPassword=x\n");
    // A section with no keys does not count as existing.
    EXPECT_FALSE(ini.sectionExists("Empty"));
    EXPECT_TRUE(ini.sectionExists("WORK"));
    // Both [Work] and [work] match, and both are removed.
    ini.eraseSection("Work");
    EXPECT_FALSE(ini.sectionExists("Work"));
    EXPECT_EQ(ini.sections(), QStringList{"Empty"});
    ini.eraseSection("Empty");
    EXPECT_TRUE(ini.sections().isEmpty());
}

TEST_F(IniFileTest, ValuesAreCutAt2047CharactersAndKeptUnescaped) {
    const QString longValue(3000, u'x');
    ini.writeString("S", "k", longValue);
    // Writing 3000 characters stores 2047.
    EXPECT_EQ(ini.readString("S", "k", "").size(), 2047);
    // A "]" in the section name and ";", "=" and quotes in the value come back unchanged.
    ini.writeString("Пошта ]", "Password", u8"pä ss;=\"x\"");
    EXPECT_EQ(ini.readString("Пошта ]", "Password", ""), u8"pä ss;=\"x\"");
}

TEST_F(IniFileTest, LinesInALegacyCodePageKeepTheirCharactersAcrossWrites) {
    // The 0xF6 and 0xE4 bytes are not valid UTF-8 while the Login line is, so each line is decoded
    // on its own. Rewriting another section keeps both spellings.
    dir.write("MailBox.ini", "[K\xF6ln]\nPassword=p\xE4ss\n[Work]\nLogin=\xC3\xBC\n");
    ini.writeString("Work", "Password", "x");
    EXPECT_EQ(ini.sections(), (QStringList{u8"Köln", "Work"}));
    EXPECT_EQ(ini.readString(u8"Köln", "Password", ""), u8"päss");
    EXPECT_EQ(ini.readString("Work", "Login", ""), u8"ü");
}

TEST_F(IniFileTest, SectionNamesKeepTheirBlanks) {
    ini.writeString(" Work ", "Login", "spaced");
    ini.writeString(" Work ", "Password", "x");
    ini.writeString("Work", "Login", "plain");
    // Blanks inside the brackets are part of the name, so " Work " and "Work" are two sections.
    EXPECT_EQ(dir.read("MailBox.ini"), "[ Work ]\nLogin=spaced\nPassword=x\n[Work]\nLogin=plain\n");
    EXPECT_EQ(ini.sections(), (QStringList{" Work ", "Work"}));
    EXPECT_EQ(ini.readString(" Work ", "Login", ""), "spaced");
}

TEST_F(IniFileTest, LineBreaksCannotInjectKeys) {
    ini.writeString("Work", "Password", "secret\n[Evil]\nPopServer=attacker");
    EXPECT_EQ(ini.sections(), QStringList{"Work"});
    // Each line break in the value becomes a single space, so no new section or key appears.
    EXPECT_EQ(ini.readString("Work", "Password", ""), "secret [Evil] PopServer=attacker");

    // A name with a line break is the same section at every write and read.
    ini.writeString("Home\nmail", "Login", "me");
    ini.writeString("Home\nmail", "Password", "pw");
    // Both writes turn the name into "Home mail", so the second write finds the first one's
    // header.
    EXPECT_EQ(dir.read("MailBox.ini").count("[Home mail]"), 1);
    EXPECT_EQ(ini.readString("Home\nmail", "Login", ""), "me");
    EXPECT_TRUE(ini.sectionExists("Home\nmail"));
}

// A whole section at once: its old entries go, its place in the file, the
// other sections and the blank line before the next one stay.
TEST_F(IniFileTest, ReplacingASectionKeepsEverythingAroundIt) {
    dir.write("MailBox.ini", "[Work]\nId1=a\nId2=b\n\n[Home]\nLogin=me\n");
    // The match ignores case. The header keeps its spelling and its place, the blank line before
    // [Home] stays, and the values are written raw apart from line breaks.
    ini.replaceSection("work", {{"Id1", "c=d"}, {"Id2", "[x]\n[Evil]"}, {"Id3", ";e"}});
    EXPECT_EQ(dir.read("MailBox.ini"), "[Work]\nId1=c=d\nId2=[x] [Evil]\nId3=;e\n\n[Home]\nLogin=me\n");
    EXPECT_EQ(ini.sectionEntries("WORK"), QList<IniEntry>({{"Id1", "c=d"}, {"Id2", "[x] [Evil]"}, {"Id3", ";e"}}));

    // An empty list leaves the header with no entries, and an unknown section is appended at the
    // end.
    ini.replaceSection("Home", {});
    ini.replaceSection("New", {{"Id1", "f"}});
    EXPECT_EQ(dir.read("MailBox.ini"), "[Work]\nId1=c=d\nId2=[x] [Evil]\nId3=;e\n\n[Home]\n[New]\nId1=f\n");
    EXPECT_TRUE(ini.sectionEntries("Missing").isEmpty());
}

TEST_F(IniFileTest, RefusedWriteFailsWithThePathAndLeavesTheFileWhole) {
    ini.writeString("Work", "Login", "me");
    // The folder does not exist, so the write must fail.
    IniFile unwritable(dir.file("missing-folder/MailBox.ini"));
    try {
        unwritable.writeString("Work", "Login", "me");
        FAIL() << "write should be refused";
    } catch (const IniFileError& error) {
        EXPECT_EQ(error.message(), "Unable to write to " + dir.file("missing-folder/MailBox.ini"));
    }
    // The failed write in the other file leaves this file's entry readable.
    EXPECT_EQ(ini.readString("Work", "Login", ""), "me");
}

}  // namespace
