#include "mail/uu_lines.h"

#include "mail/sextet_table.h"

namespace {
constexpr SextetTable XXTable = MakeSextetTable("+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// Characters outside the scheme's alphabet count as zero.
unsigned Sextet(char c, TIdUUScheme scheme) {
    if (scheme == TIdUUScheme::UUE) return unsigned(static_cast<unsigned char>(c) - 0x20) & 0x3F;
    const signed char value = XXTable[static_cast<unsigned char>(c)];
    return value == NotInAlphabet ? 0 : unsigned(value);
}
}  // namespace

char UUFillChar(TIdUUScheme scheme) { return scheme == TIdUUScheme::UUE ? '`' : '+'; }

void DecodeUULine(QByteArrayView line, TIdUUScheme scheme, QByteArray& out) {
    if (line.isEmpty()) return;
    qsizetype remaining = Sextet(line[0], scheme);
    // Encoders drop trailing blanks, so characters missing at the end count as zero.
    const auto at = [&](qsizetype i) { return i < line.size() ? Sextet(line[i], scheme) : 0u; };
    for (qsizetype i = 1; remaining > 0; i += 4) {
        const unsigned value = at(i) << 18 | at(i + 1) << 12 | at(i + 2) << 6 | at(i + 3);
        for (int shift = 16; shift >= 0 && remaining > 0; shift -= 8, --remaining) out.append(char(value >> shift & 0xFF));
    }
}
