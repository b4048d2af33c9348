#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// A refused write of an INI file; the message names the file's full path.
class IniFileError : public std::runtime_error {
public:
    explicit IniFileError(const QString& message);
    QString message() const;
};

// One "key=value" line of a section.
struct IniEntry {
    QString key;
    QString value;
    bool operator==(const IniEntry&) const = default;
};

// An INI file read and written through at once, with the rules of the
// classic private-profile service: sections and keys matched without case,
// sections kept in file order, values trimmed and read up to 2047 characters.
// No copy is kept in memory: every read looks at the file as it is now, every
// write replaces the file atomically (a crash never leaves half a file).
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    // Each write throws IniFileError ("Unable to write to <path>") when refused.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    void eraseSection(const QString& section);
    // Removes the key from the section; writes nothing when there is no such key.
    void eraseKey(const QString& section, const QString& key);
    // Every entry of the section, in file order, values trimmed and cut as readString cuts them.
    QList<IniEntry> sectionEntries(const QString& section) const;
    // Replaces the section's entries by these in one write (the section is
    // appended when missing); throws IniFileError when refused.
    void replaceSection(const QString& section, const QList<IniEntry>& entries);
    // Every write is committed to disk when it returns, so there is nothing left to flush.
    void flush() {}

    // Integer text as the readers take it: decimal, or hexadecimal after "$" or "0x".
    static bool parseInteger(const QString& text, int& value);

    static constexpr int MaxValueLength = 2047;

private:
    QStringList readLines() const;
    void writeLines(const QStringList& lines);

    QString fileName_;
};
