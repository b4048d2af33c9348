#include "mail/uu_lines.h"

#include "mail/sextet_table.h"

namespace {
constexpr SextetTable XXTable = makeSextetTable("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// Characters outside the scheme's alphabet count as zero.
unsigned sextet(char c, UuScheme scheme) {
    if (scheme == UuScheme::UUE) return unsigned(static_cast<unsigned char>(c) - 0x20) & 0x3F;
    const signed char value = XXTable[static_cast<unsigned char>(c)];
    return value == NotInAlphabet ? 0 : unsigned(value);
}
}  // namespace

char uuFillChar(UuScheme scheme) { return scheme == UuScheme::UUE ? '`' : '+'; }

void decodeUuLine(QByteArrayView line, UuScheme scheme, QByteArray& out) {
    if (line.isEmpty()) return;
    qsizetype remaining = sextet(line[0], scheme);
    // Encoders drop trailing blanks, so characters missing at the end count as zero.
    const auto at = [&](qsizetype i) { return i < line.size() ? sextet(line[i], scheme) : 0u; };
    for (qsizetype i = 1; remaining > 0; i += 4) {
        const unsigned value = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
        for (int shift = 16; shift >= 0 && remaining > 0; shift -= 8, --remaining) out.append(char(value >> shift & 0xFF));
    }
}
