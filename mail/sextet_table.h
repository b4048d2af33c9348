#pragma once

#include <array>

// The value of every byte in a 64-character alphabet of a 6-bit encoding
// (Base64, BinHex, xxencode); bytes outside it map to NotInAlphabet.
constexpr signed char NotInAlphabet = -1;
using SextetTable = std::array<signed char, 256>;

constexpr SextetTable makeSextetTable(const char (&alphabet)[65]) {
    SextetTable table{};
    table.fill(NotInAlphabet);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return table;
}
