#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

IniFileError::IniFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString IniFileError::message() const { return QString::fromStdString(what()); }

namespace {

const QFileDevice::Permissions PrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool isSectionHeader(const QString& trimmedLine) {
    return trimmedLine.startsWith(u'[') && trimmedLine.endsWith(u']') && trimmedLine.size() >= 2;
}

// Mailbox names are section names exactly as typed, blanks around them included.
QString sectionNameOf(const QString& trimmedLine) { return trimmedLine.mid(1, trimmedLine.size() - 2); }

bool isComment(const QString& trimmedLine) { return trimmedLine.startsWith(u';'); }

// A line break inside a name or value would smuggle extra lines into the file.
QString oneLine(QString text) { return text.replace(u'\r', u' ').replace(u'\n', u' '); }

// A name in the file against a name asked for, which is stored on one line.
bool sameName(const QString& inFile, const QString& asked) {
    return inFile.compare(oneLine(asked), Qt::CaseInsensitive) == 0;
}

// The key of an entry line, or a null string when the line holds no "=".
QString keyOf(const QString& trimmedLine) {
    const qsizetype eq = trimmedLine.indexOf(u'=');
    if (eq < 0 || isComment(trimmedLine)) return {};
    return trimmedLine.left(eq).trimmed();
}

QString valueOf(const QString& trimmedLine) { return trimmedLine.mid(trimmedLine.indexOf(u'=') + 1).trimmed(); }

// The line range [begin, end) of the body of the first section with this name;
// begin is -1 when there is no such section. The header sits at begin - 1.
struct SectionRange {
    qsizetype begin = -1;
    qsizetype end = -1;
};

SectionRange findSection(const QStringList& lines, const QString& section, qsizetype from = 0) {
    SectionRange range;
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!isSectionHeader(line)) continue;
        if (range.begin >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(sectionNameOf(line), section)) range.begin = i + 1;
    }
    if (range.begin >= 0) range.end = lines.size();
    return range;
}

qsizetype findKey(const QStringList& lines, const SectionRange& range, const QString& key) {
    for (qsizetype i = range.begin; i < range.end; ++i) {
        const QString k = keyOf(lines[i].trimmed());
        if (!k.isNull() && sameName(k, key)) return i;
    }
    return -1;
}

// A line that is not UTF-8 (a file edited by hand in a legacy code page) is
// taken byte for byte as Latin-1, so the next write keeps its characters
// instead of turning them into replacement marks.
QString decodedLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Whether a write lands in the file's own folder (or below it). QSaveFile
// follows symbolic links; one that leads out of the folder is not followed.
bool writesInsideItsFolder(const QString& fileName) {
    QFileInfo target(fileName);
    if (!target.isSymLink()) return true;
    const QString folder = target.absoluteDir().canonicalPath();
    for (int depth = 0; depth < 128 && target.isSymLink(); ++depth) target.setFile(target.symLinkTarget());
    const QString targetFolder = target.absoluteDir().canonicalPath();
    return !targetFolder.isEmpty() && (targetFolder == folder || targetFolder.startsWith(folder + u'/'));
}

}  // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

QStringList IniFile::readLines() const {
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QStringList lines;
    for (QByteArray& bytes : data.split('\n')) {
        if (bytes.endsWith('\r')) bytes.chop(1);
        lines << decodedLine(bytes);
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void IniFile::writeLines(const QStringList& lines) {
    if (!writesInsideItsFolder(fileName_)) throw IniFileError(QStringLiteral("Unable to write to %1").arg(fileName_));
    QSaveFile file(fileName_);
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    const bool written = file.open(QIODevice::WriteOnly) && file.setPermissions(PrivateFile) &&
                         file.write(data) == data.size() && file.commit();
    if (!written) throw IniFileError(QStringLiteral("Unable to write to %1").arg(fileName_));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    const QStringList lines = readLines();
    const SectionRange range = findSection(lines, section);
    if (range.begin < 0) return defaultValue;
    const qsizetype at = findKey(lines, range, key);
    if (at < 0) return defaultValue;
    return valueOf(lines[at].trimmed()).left(MaxValueLength);
}

bool IniFile::parseInteger(const QString& text, int& value) {
    QString digits = text;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(u'$')) {
        digits.remove(0, 1);
        base = 16;
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        digits.remove(0, 2);
        base = 16;
    }
    if (digits.isEmpty()) return false;
    for (QChar c : digits)
        if (!(c.isDigit() || (base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))) return false;
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    if (!ok) return false;
    const qlonglong signedValue = negative ? -magnitude : magnitude;
    // Hexadecimal text may spell the full 32-bit pattern (e.g. $FFFFFFFF is -1).
    if (base == 16 && !negative && magnitude <= 0xFFFFFFFFLL) {
        value = static_cast<int>(static_cast<quint32>(magnitude));
        return true;
    }
    if (signedValue < INT_MIN || signedValue > INT_MAX) return false;
    value = static_cast<int>(signedValue);
    return true;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    int value = 0;
    return parseInteger(readString(section, key, QString()), value) ? value : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    int value = 0;
    return parseInteger(readString(section, key, QString()), value) ? value != 0 : defaultValue;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QStringList lines = readLines();
    const QString entry = oneLine(key) + u'=' + oneLine(value);
    const SectionRange range = findSection(lines, section);
    if (range.begin < 0) {
        lines << (u'[' + oneLine(section) + u']') << entry;
    } else if (const qsizetype at = findKey(lines, range, key); at >= 0) {
        lines[at] = entry;
    } else {
        // New keys go after the section's last non-blank line, so blank
        // separator lines stay between sections.
        qsizetype insertAt = range.end;
        while (insertAt > range.begin && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
        lines.insert(insertAt, entry);
    }
    writeLines(lines);
}

QList<IniEntry> IniFile::sectionEntries(const QString& section) const {
    const QStringList lines = readLines();
    const SectionRange range = findSection(lines, section);
    QList<IniEntry> entries;
    for (qsizetype i = range.begin; range.begin >= 0 && i < range.end; ++i) {
        const QString line = lines[i].trimmed();
        if (const QString key = keyOf(line); !key.isNull()) entries.append({key, valueOf(line).left(MaxValueLength)});
    }
    return entries;
}

void IniFile::replaceSection(const QString& section, const QList<IniEntry>& entries) {
    QStringList lines = readLines();
    QStringList body;
    for (const IniEntry& entry : entries) body << oneLine(entry.key) + u'=' + oneLine(entry.value);
    const SectionRange range = findSection(lines, section);
    if (range.begin < 0) {
        lines << (u'[' + oneLine(section) + u']') << body;
    } else {
        // The blank lines that separate it from the next section stay.
        qsizetype bodyEnd = range.end;
        while (bodyEnd > range.begin && lines[bodyEnd - 1].trimmed().isEmpty()) --bodyEnd;
        lines = lines.mid(0, range.begin) + body + lines.mid(bodyEnd);
    }
    writeLines(lines);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::sections() const {
    QStringList names;
    for (const QString& raw : readLines()) {
        const QString line = raw.trimmed();
        if (!isSectionHeader(line)) continue;
        const QString name = sectionNameOf(line);
        if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    }
    return names;
}

bool IniFile::sectionExists(const QString& section) const {
    const QStringList lines = readLines();
    const SectionRange range = findSection(lines, section);
    for (qsizetype i = range.begin; range.begin >= 0 && i < range.end; ++i)
        if (!keyOf(lines[i].trimmed()).isNull()) return true;
    return false;
}

void IniFile::eraseKey(const QString& section, const QString& key) {
    QStringList lines = readLines();
    const SectionRange range = findSection(lines, section);
    if (range.begin < 0) return;
    const qsizetype at = findKey(lines, range, key);
    if (at < 0) return;
    lines.removeAt(at);
    writeLines(lines);
}

void IniFile::eraseSection(const QString& section) {
    QStringList lines = readLines();
    bool erased = false;
    // Every header of that name goes, so no later duplicate resurfaces.
    for (SectionRange range = findSection(lines, section); range.begin >= 0; range = findSection(lines, section)) {
        lines.erase(lines.begin() + range.begin - 1, lines.begin() + range.end);
        erased = true;
    }
    if (erased) writeLines(lines);
}

