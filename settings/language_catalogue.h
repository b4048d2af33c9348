#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One text of the program: where it is looked up and its built-in English default.
struct CatalogueText {
    const char* section;
    const char* key;
    const char* english;
};

// The texts of one language file, looked up by section and key without case.
// Lookups never fail: a missing file, section or key gives the English default.
class LanguageCatalogue {
public:
    // The file of a language index; any index outside 0..5 is English.
    static QString fileNameFor(int languageIndex);
    // The names shown in the options window's list, in index order.
    static QStringList languageNames();

    // Replaces the catalogue with the file of this language from the program folder's "Languages".
    void load(const QString& programFolder, int languageIndex);
    // Replaces the catalogue with this file's entries; a missing or unreadable file leaves it empty.
    void loadFile(const QString& path);
    // The file of the last load, so the options window can load the same one again.
    const QString& loadedFile() const { return loadedFile_; }

    QString text(const QString& section, const QString& key, const QString& englishDefault) const;
    QString text(const CatalogueText& entry) const;

private:
    static QString lookupKey(const QString& section, const QString& key);

    QHash<QString, QString> entries_;
    QString loadedFile_;
};
