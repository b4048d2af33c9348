/*
 * Maps charset names to Windows code pages, and code pages to converters. A name is looked up in
 * the charset table. Its code page opens the ICU converter "windows-<number>" unless
 * NamedConverters names a different ICU or iconv converter, and it is kept only if a
 * CharsetDecoder can actually open it. Converting sends the whole byte array through a single
 * CharsetDecoder. A name that cannot be resolved falls back to ISO-8859-1 in resolveCharset and to
 * undeclared reading in resolveTextCharset.
 */
#include "mail/charsets.h"

#include "mail/charset_decoder.h"
#include "mail/response_lines.h"
#include "mail/text_rules.h"

namespace {

using Kind = CharsetConverter::Kind;

// One row of NamedConverters: a code page, the library that converts it, and that library's name
// for the converter.
struct CodePageConverter {
    int codePage;
    Kind kind;
    const char* name;
};

// Code pages whose converter ICU does not know as "windows-<number>": ICU's
// own name for them, or glibc iconv's where ICU has none. The EBCDIC pages
// that Windows numbers 20xxx are IBM's CCSIDs without the 20.
constexpr CodePageConverter NamedConverters[] = {
    {37, Kind::Icu, "ibm-37"},          {500, Kind::Icu, "ibm-500"},        {708, Kind::Icu, "ASMO-708"},
    {860, Kind::Icu, "ibm-860"},        {863, Kind::Icu, "ibm-863"},        {864, Kind::Icu, "ibm-864"},
    {865, Kind::Icu, "ibm-865"},        {870, Kind::Icu, "ibm-870"},        {875, Kind::Icu, "ibm-875"},
    {1026, Kind::Icu, "ibm-1026"},      {1047, Kind::Icu, "ibm-1047"},      {1140, Kind::Icu, "ibm-1140"},
    {1141, Kind::Icu, "ibm-1141"},      {1142, Kind::Icu, "ibm-1142"},      {1143, Kind::Icu, "ibm-1143"},
    {1144, Kind::Icu, "ibm-1144"},      {1145, Kind::Icu, "ibm-1145"},      {1146, Kind::Icu, "ibm-1146"},
    {1147, Kind::Icu, "ibm-1147"},      {1148, Kind::Icu, "ibm-1148"},      {1149, Kind::Icu, "ibm-1149"},
    {1200, Kind::Icu, "UTF-16LE"},      {1201, Kind::Icu, "UTF-16BE"},      {1361, Kind::Iconv, "JOHAB"},
    {10017, Kind::Iconv, "MAC-UK"},     {10079, Kind::Iconv, "MAC-IS"},     {12000, Kind::Icu, "UTF-32LE"},
    {12001, Kind::Icu, "UTF-32BE"},     {20106, Kind::Iconv, "ISO646-DE"},  {20107, Kind::Iconv, "ISO646-SE"},
    {20108, Kind::Iconv, "ISO646-NO"},  {20261, Kind::Iconv, "T.61-8BIT"},  {20269, Kind::Iconv, "ISO_6937"},
    {20273, Kind::Icu, "ibm-273"},      {20277, Kind::Icu, "ibm-277"},      {20278, Kind::Icu, "ibm-278"},
    {20280, Kind::Icu, "ibm-280"},      {20284, Kind::Icu, "ibm-284"},      {20285, Kind::Icu, "ibm-285"},
    {20290, Kind::Icu, "ibm-290"},      {20297, Kind::Icu, "ibm-297"},      {20420, Kind::Icu, "ibm-420"},
    {20423, Kind::Iconv, "IBM423"},     {20424, Kind::Icu, "ibm-424"},      {20838, Kind::Icu, "ibm-838"},
    {20871, Kind::Icu, "ibm-871"},      {20880, Kind::Iconv, "IBM880"},     {20905, Kind::Iconv, "IBM905"},
    {20932, Kind::Icu, "EUC-JP"},       {20936, Kind::Icu, "GB2312"},       {20949, Kind::Icu, "EUC-KR"},
    {21025, Kind::Icu, "ibm-1025"},     {28591, Kind::Icu, "ISO-8859-1"},   {38598, Kind::Icu, "ISO-8859-8"},
    {50220, Kind::Icu, "ISO-2022-JP"},  {50221, Kind::Icu, "ISO-2022-JP"},  {50225, Kind::Icu, "ISO-2022-KR"},
    {50227, Kind::Icu, "ISO-2022-CN"},  {50930, Kind::Icu, "ibm-930"},      {50933, Kind::Icu, "ibm-933"},
    {50935, Kind::Icu, "ibm-935"},      {50937, Kind::Icu, "ibm-937"},      {50939, Kind::Icu, "ibm-939"},
    {51936, Kind::Icu, "EUC-CN"},       {52936, Kind::Icu, "HZ"},           {65000, Kind::Icu, "UTF-7"},
};

// Whether the platform has the converter: a code page it cannot convert reads as ISO-8859-1.
bool available(const CharsetConverter& converter) { return !CharsetDecoder(converter).failed(); }

// The converter of a code page, or none when nothing here converts it.
std::optional<CharsetConverter> servedConverter(int codePage) {
    // US-ASCII and UTF-8 use the built-in decoders, so no library converter is opened for them.
    if (codePage == 20127) return CharsetConverter(Kind::Ascii, {});
    if (codePage == 65001) return CharsetConverter(Kind::Utf8, {});
    CharsetConverter converter(Kind::Icu, "windows-" + QByteArray::number(codePage));
    // A listed code page replaces the default name. For example, 1361 opens iconv's "JOHAB" and
    // 1201 opens ICU's "UTF-16BE", while 1252 keeps "windows-1252".
    for (const CodePageConverter& named : NamedConverters)
        if (named.codePage == codePage) converter = CharsetConverter(named.kind, named.name);
    // This opens and closes a real converter on every call, so a code page the platform lacks
    // gives nothing here rather than failing later.
    if (!available(converter)) return std::nullopt;
    return converter;
}

}  // namespace

int charsetCodePage(QStringView name) {
    for (const CharsetName& entry : charsetTable())
        if (sameText(name, QLatin1String(entry.name))) return entry.codePage;
    return 0;
}

std::optional<QString> CharsetConverter::convert(const QByteArray& bytes) const {
    // The whole input goes in as one piece, and finish then flushes what is left, such as a
    // truncated multibyte sequence.
    CharsetDecoder decoder(*this);
    QString text;
    decoder.decode(bytes, text);
    decoder.finish(text);
    // A converter that failed to open, or that failed partway through, yields nothing rather than
    // partial text.
    if (decoder.failed()) return std::nullopt;
    return text;
}

std::optional<QString> CharsetConverter::convertByteText(const QString& byteText) const {
    // byteTextToBytes turns each character of the byte text back into the single byte it holds,
    // and that byte array is then converted.
    return convert(byteTextToBytes(byteText));
}

// When the code page cannot be served, the default CharsetConverter is returned, whose kind is
// Latin1.
CharsetConverter converterForCodePage(int codePage) { return servedConverter(codePage).value_or(CharsetConverter()); }

CharsetConverter resolveCharset(const QString& name) {
    // An empty name skips the table lookup and counts as code page 0, just like an unknown name.
    const int codePage = name.isEmpty() ? 0 : charsetCodePage(name);
    return codePage == 0 ? CharsetConverter() : converterForCodePage(codePage);
}

CharsetConverter resolveTextCharset(const QString& name) {
    const int codePage = name.isEmpty() ? 0 : charsetCodePage(name);
    // Code page 20127 is sent to undeclared reading instead of the Ascii decoder, so 8-bit bytes
    // in a text labelled US-ASCII are still read as UTF-8 or windows-1252.
    const std::optional<CharsetConverter> served = codePage == 0 || codePage == 20127 ? std::nullopt : servedConverter(codePage);
    return served.value_or(CharsetConverter(Kind::Undeclared, {}));
}
