#pragma once

#include <QString>
#include <QStringList>

// The program's own second decoding pass for the subject and sender name it
// lists: encoded words that header decoding left behind are decoded to byte
// text (their charset ignored), and a text naming KOI8 is recoded to
// Windows-1251 codes. Every function takes any text and never fails.

// The display text: encoded words decoded, KOI8 recoded, trimmed.
QString decodeMailText(const QString& text);
// The text cut before every "=?" and after the "?=" that closes it; the pieces add up to the text.
QStringList splitEncodedWords(const QString& text);
// A segment "=?charset?B|Q?payload?=" decoded to byte text; anything else unchanged.
QString decodeEncodedWord(const QString& segment);
QString decodeBase64Text(const QString& payload);
QString decodeQuotedPrintableText(const QString& payload);
// Characters whose low 8 bits are 0x80 or more mapped through the KOI8 table.
QString convertKoi8Text(const QString& text);
