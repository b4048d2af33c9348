/*
 * Holds the texts of one language file in a hash keyed by case-folded section and key, so lookups
 * ignore case. load turns a language index into a file path and hands it to loadFile, which parses
 * the file line by line. text then answers each lookup from the hash, or returns the English
 * default the caller passed in.
 */
#include "settings/language_catalogue.h"

#include "settings/settings_names.h"

#include <QFile>

namespace {
const char* const FileNames[] = {"English.lng", "Russian.lng", "Italiano.lng", "Dutch.lng", "German.lng", "French.lng"};
const char* const LanguageNames[] = {"English", "Russian", "Italiano", "Dutch", "German", "French"};
}  // namespace

QString LanguageCatalogue::fileNameFor(int languageIndex) {
    // An index past the list, such as 6 or -1, gives English.lng.
    if (languageIndex < 0 || languageIndex >= int(std::size(FileNames))) languageIndex = 0;
    return QString::fromLatin1(FileNames[languageIndex]);
}

QStringList LanguageCatalogue::languageNames() {
    QStringList names;
    for (const char* name : LanguageNames) names << QString::fromLatin1(name);
    return names;
}

QString LanguageCatalogue::lookupKey(const QString& section, const QString& key) {
    // A unit separator cannot occur in a trimmed one-line name.
    return section.toCaseFolded() + u'\x1f' + key.toCaseFolded();
}

void LanguageCatalogue::load(const QString& programFolder, int languageIndex) {
    loadFile(programFolder + SettingsFiles::LanguagesFolder + u'/' + fileNameFor(languageIndex));
}

void LanguageCatalogue::loadFile(const QString& path) {
    entries_.clear();
    // Set before the open, so a failed load still records which file was asked for.
    loadedFile_ = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);

    QString section;
    // Entry lines before the first header belong to no section and are skipped.
    bool inSection = false;
    for (const QString& raw : QString::fromUtf8(data).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            // Unlike the settings files, blanks around a section name are trimmed here.
            section = line.mid(1, line.size() - 2).trimmed();
            inSection = true;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!inSection || eq < 0) continue;
        // The first of a repeated entry wins, as in the settings files.
        const QString key = lookupKey(section, line.left(eq).trimmed());
        if (!entries_.contains(key)) entries_.insert(key, line.mid(eq + 1).trimmed());
    }
}

QString LanguageCatalogue::text(const QString& section, const QString& key, const QString& englishDefault) const {
    const auto found = entries_.constFind(lookupKey(section, key));
    return found == entries_.constEnd() ? englishDefault : *found;
}

QString LanguageCatalogue::text(const CatalogueText& entry) const {
    // Section and key are decoded as Latin-1, the English default as UTF-8.
    return text(QString::fromLatin1(entry.section), QString::fromLatin1(entry.key), QString::fromUtf8(entry.english));
}
