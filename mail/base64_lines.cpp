/*
 * Decodes base64 that arrives as lines. decodeLine keeps only alphabet characters, puts them after
 * the one to three left in carry_ by the previous call, decodes every whole group of four and
 * stores the rest back in carry_. finish pads that rest with "=" and decodes it, so it must come
 * after the last line. Both hand their groups to decodeGroups, which writes three bytes per group,
 * or fewer when "=" ends it.
 */
#include "mail/base64_lines.h"

#include "mail/sextet_table.h"

namespace {
constexpr SextetTable DecodeTable = [] {
    SextetTable table = makeSextetTable("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    table['='] = 0;  // padding: counts as zero bits, and shortens the group it ends
    return table;
}();

// Only called on characters already known to be in the table, either filtered alphabet characters
// or "=", which maps to zero.
unsigned sextet(char c) { return static_cast<unsigned>(DecodeTable[static_cast<unsigned char>(c)]); }
}  // namespace

void Base64LineDecoder::decodeLine(QByteArrayView line, QByteArray& out) {
    // Characters outside the alphabet (blanks, stray CRs) are skipped, so
    // they cannot shift the groups that follow.
    QByteArray chars = std::move(carry_);
    const qsizetype carried = chars.size();
    chars.resize(carried + line.size());
    // The filter writes in place over the space just added, and the truncate below drops what the
    // skipped characters left unused.
    char* kept = chars.data() + carried;
    for (const char c : line)
        if (DecodeTable[static_cast<unsigned char>(c)] != NotInAlphabet) *kept++ = c;
    chars.truncate(kept - chars.constData());
    const qsizetype whole = chars.size() / 4 * 4;
    decodeGroups(QByteArrayView(chars).first(whole), out);
    // Always zero to three characters, since `whole` is the size rounded down to a multiple of
    // four.
    carry_ = chars.sliced(whole);
}

void Base64LineDecoder::finish(QByteArray& out) {
    if (carry_.isEmpty()) return;
    carry_.append(QByteArray(4 - carry_.size(), '='));
    decodeGroups(carry_, out);
    carry_.clear();
}

void Base64LineDecoder::decodeGroups(QByteArrayView groups, QByteArray& out) {
    const qsizetype start = out.size();
    // Sized for three bytes per group and trimmed at the end, since padded groups give fewer.
    out.resize(start + groups.size() / 4 * 3);
    char* bytes = out.data() + start;
    for (qsizetype i = 0; i < groups.size(); i += 4) {
        const unsigned value =
            sextet(groups[i]) << 18 | sextet(groups[i + 1]) << 12 | sextet(groups[i + 2]) << 6 | sextet(groups[i + 3]);
        // "QQ==" gives one byte and "QUI=" two; the padding adds zero bits to `value`, so only the
        // count changes.
        const int count = groups[i + 3] != '=' ? 3 : groups[i + 2] != '=' ? 2 : 1;
        *bytes++ = char(value >> 16);
        if (count > 1) *bytes++ = char(value >> 8 & 0xFF);
        if (count > 2) *bytes++ = char(value & 0xFF);
    }
    out.truncate(bytes - out.constData());
}
