/*
 * Tests LanguageCatalogue: mapping a language index to its .lng file, the rules for reading such a
 * file, and looking up the texts listed in catalogue_texts.h. A text falls back to its English
 * default when the file lacks it. The last two tests load the real files under resources, so they
 * check the shipped translations themselves.
 */
#include "settings/catalogue_texts.h"
#include "settings/language_catalogue.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The build must define PENDRAKE_SOURCE_DIR as a string literal, since it is joined to the literal
// that follows.
const QString Shipped = QStringLiteral(PENDRAKE_SOURCE_DIR "/resources/");

TEST(LanguageCatalogueTest, IndexChoosesTheFileAndAnythingElseIsEnglish) {
    const char* expected[] = {"English.lng", "Russian.lng", "Italiano.lng", "Dutch.lng", "German.lng", "French.lng"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LanguageCatalogue::fileNameFor(i), expected[i]);
    // Any index outside 0 to 5 gives the English file.
    for (int i : {-1, 6, 7, 1000}) EXPECT_EQ(LanguageCatalogue::fileNameFor(i), "English.lng");
    EXPECT_EQ(LanguageCatalogue::languageNames(),
              (QStringList{"English", "Russian", "Italiano", "Dutch", "German", "French"}));
}

TEST(LanguageCatalogueTest, FileRulesAndLookup) {
    TempDataDir dir;
    QDir(dir.path()).mkdir("Languages");
    // This file exercises a BOM, a key before any section, a header with blanks and other case, a
    // comment, a key with blanks and other case, a line without "=", an empty value, a duplicate
    // key, and a value holding "=".
    dir.write("Languages/German.lng",
              "\xEF\xBB\xBF"
              "orphan=before any section\n"
              "  [ MENU ]  \n"
              "; Item1=commented out\n"
              "item1 = Jetzt pr\xC3\xBC" "fen \n"
              "no equals sign here\n"
              "Item2=\n"
              "Item3=first\n"
              "Item3=second\n"
              "[Buttons]\n"
              "Ok=Gut = besser\n");
    LanguageCatalogue catalogue;
    // Index 4 is German.lng, per the first test.
    catalogue.load(dir.path(), 4);
    EXPECT_EQ(catalogue.loadedFile(), dir.file("Languages/German.lng"));
    EXPECT_EQ(catalogue.text(Texts::Menu::Item1), u8"Jetzt prüfen");
    EXPECT_EQ(catalogue.text(Texts::Menu::Item2), "");  // an empty value is used as it is
    // Of the two Item3 lines, the first wins.
    EXPECT_EQ(catalogue.text(Texts::Menu::Item3), "first");
    // OK and Ok are one key: the file's value serves both uses.
    EXPECT_EQ(catalogue.text(Texts::Buttons::OK), "Gut = besser");
    EXPECT_EQ(catalogue.text(Texts::Buttons::Ok), "Gut = besser");
    // A key before any section is not found under an empty section name.
    EXPECT_EQ(catalogue.text("", "orphan", "dflt"), "dflt");
    // Neither key is in the file, and their different defaults show that messages and Messages
    // stay two entries.
    EXPECT_EQ(catalogue.text(Texts::Menu::messages), "message(s)");
    EXPECT_EQ(catalogue.text(Texts::Menu::Messages), "messages");

    // Index 2 names Italiano.lng, which is not in this folder.
    catalogue.load(dir.path(), 2);  // missing file: every text is its English default
    EXPECT_EQ(catalogue.text(Texts::Menu::Item1), "Check mail now");
    EXPECT_EQ(catalogue.text(Texts::Options::NewMessages), "Show only new messages");
}

TEST(LanguageCatalogueTest, EnglishFileHoldsExactlyTheDefaults) {
    LanguageCatalogue english;
    english.load(Shipped, 0);
    for (const CatalogueText& entry : Texts::All)
        EXPECT_EQ(english.text(entry), QString::fromUtf8(entry.english)) << entry.section << "/" << entry.key;
}

TEST(LanguageCatalogueTest, EveryShippedLanguageTranslatesEveryKey) {
    for (int index = 1; index < 6; ++index) {
        LanguageCatalogue catalogue;
        catalogue.load(Shipped, index);
        for (const CatalogueText& entry : Texts::All) {
            // A default starting with 0x01 cannot be a real translation, so a mismatch proves the
            // key is in the file even when its translation equals the English text.
            const QString missing = QStringLiteral("\x01missing");
            EXPECT_NE(catalogue.text(entry.section, entry.key, missing), missing)
                << LanguageCatalogue::fileNameFor(index).toStdString() << ": " << entry.section << "/" << entry.key;
        }
    }
}

}  // namespace
