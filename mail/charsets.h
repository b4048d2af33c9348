#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// One name of the charset table and the Windows code page it stands for.
struct CharsetName {
    const char* name;
    int codePage;
};

// The known charset names that map to a code page; a name not listed reads as ISO-8859-1.
std::span<const CharsetName> charsetTable();

// The code page of a charset name (whole name, without case); 0 when the table has none.
int charsetCodePage(QStringView name);

// Turns the bytes of one charset into text.
class CharsetConverter {
public:
    enum class Kind {
        Latin1,  // each byte is the character with the same code
        Ascii,   // bytes from 0x80 become U+FFFD
        Utf8,    // malformed sequences become U+FFFD
        Icu,     // an ICU converter, by name
        Iconv,   // a glibc iconv converter, by name, for code pages ICU lacks
        Undeclared,  // no charset given: UTF-8 line by line where valid, else windows-1252
    };

    CharsetConverter() = default;
    CharsetConverter(Kind kind, QByteArray name) : kind_(kind), name_(std::move(name)) {}

    Kind kind() const { return kind_; }
    // The library's name of the converter; empty for the built-in ones.
    const QByteArray& name() const { return name_; }

    // The text of `bytes`; nothing when the conversion fails.
    std::optional<QString> convert(const QByteArray& bytes) const;
    // The same for byte text (every character one byte, U+0000 to U+00FF).
    std::optional<QString> convertByteText(const QString& byteText) const;

private:
    Kind kind_ = Kind::Latin1;
    QByteArray name_;
};

// The converter of a code page; ISO-8859-1 for a code page nothing here converts.
CharsetConverter converterForCodePage(int codePage);
// The converter of a charset name: its code page's, or ISO-8859-1 for an
// empty name, a name the table does not know, or one without a code page.
CharsetConverter resolveCharset(const QString& name);
// The converter of a body text's charset parameter. A text that names no
// charset, or US-ASCII (whose text has no 8-bit bytes at all), or a name that
// nothing here converts, is read as undeclared: a text with 8-bit bytes then
// shows what its sender wrote rather than replacement marks or Latin-1 pairs.
CharsetConverter resolveTextCharset(const QString& name);
