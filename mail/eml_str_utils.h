#pragma once

#include <QString>
#include <QStringList>

// The program's own second decoding pass for the subject and sender name it
// lists: encoded words that header decoding left behind are decoded to byte
// text (their charset ignored), and a text naming KOI8 is recoded to
// Windows-1251 codes. Every function takes any text and never fails.

// The display text: encoded words decoded, KOI8 recoded, trimmed.
QString DecodeMailText(const QString& text);
// The text cut before every "=?" and after the "?=" that closes it; the pieces add up to the text.
QStringList SplitEncodedWords(const QString& text);
// A segment "=?charset?B|Q?payload?=" decoded to byte text; anything else unchanged.
QString DecodeEncodedWord(const QString& segment);
QString DecodeBase64Text(const QString& payload);
QString DecodeQuotedPrintableText(const QString& payload);
// Characters whose low 8 bits are 0x80 or more mapped through the KOI8 table.
QString ConvertKoi8Text(const QString& text);
