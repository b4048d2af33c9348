#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// A fuzz input as the text a parser receives: any Unicode, U+FFFD for bytes that are not UTF-8.
inline QString fuzzText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
