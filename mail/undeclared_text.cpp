/*
 * Decodes bytes that have no declared charset. Pure ASCII is widened as Latin-1 and valid UTF-8 is
 * decoded as UTF-8. Anything else goes byte by byte through windows-1252, using the table for 0x80
 * to 0x9F and the byte's own code elsewhere.
 */
#include "mail/undeclared_text.h"

#include <QUtf8StringView>

#include <algorithm>

namespace {
// 0x80 to 0x9F; the rest of windows-1252 is ISO-8859-1.
constexpr char16_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
}  // namespace

char16_t windows1252Char(unsigned char byte) {
    // Example: byte 0x85 takes table entry 5, while 0xA0 keeps U+00A0.
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t(byte);
}

void appendUndeclaredText(QByteArrayView bytes, QString& text) {
    if (isAscii(bytes)) {
        text.append(QLatin1StringView(bytes));
    } else if (QUtf8StringView(bytes).isValidUtf8()) {
        text.append(QString::fromUtf8(bytes));
    } else {
        // Each byte yields exactly one UTF-16 unit, so the string grows by the byte count and is
        // filled in place.
        const qsizetype start = text.size();
        text.resize(start + bytes.size());
        QChar* out = text.data() + start;
        for (const char byte : bytes) *out++ = QChar(windows1252Char(static_cast<unsigned char>(byte)));
    }
}

QString undeclaredText(QByteArrayView bytes) {
    QString text;
    appendUndeclaredText(bytes, text);
    return text;
}
