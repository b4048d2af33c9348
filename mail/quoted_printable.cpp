#include "mail/quoted_printable.h"

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isLineBreakByte(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void decodeQuotedPrintableLine(QByteArrayView line, QByteArray& out) {
    // Blanks before the line break are transport padding, never data.
    while (!line.isEmpty() && (line.back() == ' ' || line.back() == '\t')) line.chop(1);
    // The line is read as if CR LF followed it, without copying it to add them.
    const qsizetype size = line.size() + 2;
    const auto at = [&](qsizetype i) { return i < line.size() ? line[i] : i == line.size() ? '\r' : '\n'; };
    const qsizetype start = out.size();
    out.resize(start + size);  // decoding never lengthens the text
    char* bytes = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = at(i);
        if (c != '=') {
            *bytes++ = c;
            continue;
        }
        const char next = at(i + 1);  // never past the end: the text ends in CR LF
        if (isLineBreakByte(next)) {
            // A soft line break: the "=" and the break vanish.
            ++i;
            if (i + 1 < size && isLineBreakByte(at(i + 1))) ++i;
            continue;
        }
        const int high = hexValue(next);
        if (high < 0) continue;  // a stray "=" is dropped; the byte after it is read as usual
        const int low = i + 2 < size ? hexValue(at(i + 2)) : -1;
        if (low < 0) {
            *bytes++ = char(high);
            i += 1;
        } else {
            *bytes++ = char(high * 16 + low);
            i += 2;
        }
    }
    out.truncate(bytes - out.constData());
}
