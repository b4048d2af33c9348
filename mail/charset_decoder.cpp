#include "mail/charset_decoder.h"

#include "mail/response_lines.h"
#include "mail/undeclared_text.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <cerrno>
#include <iconv.h>

namespace {

using Kind = CharsetConverter::Kind;

constexpr QChar ReplacementChar(0xFFFD);

// A line of undeclared text longer than this is read in pieces, so a text
// without line breaks never waits whole as bytes.
constexpr qsizetype LongestHeldLine = 64 * 1024;

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// How much of `bytes` ends on a whole UTF-8 sequence: the bytes of one that
// the end cuts short are left for the next piece.
qsizetype completeUtf8(QByteArrayView bytes) {
    qsizetype lead = bytes.size();
    for (int back = 0; back < 3 && lead > 0 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80; ++back)
        --lead;
    if (lead == 0) return bytes.size();
    const unsigned char first = static_cast<unsigned char>(bytes[lead - 1]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
}

}  // namespace

struct CharsetDecoder::Handles {
    UConverter* icu = nullptr;
    iconv_t iconv = iconv_t(-1);

    ~Handles() {
        if (icu) ucnv_close(icu);
        if (iconv != iconv_t(-1)) iconv_close(iconv);
    }
};

CharsetDecoder::CharsetDecoder(const CharsetConverter& converter)
    : kind_(converter.kind()), handles_(std::make_unique<Handles>()) {
    if (kind_ == Kind::Icu) {
        UErrorCode error = U_ZERO_ERROR;
        handles_->icu = ucnv_open(converter.name().constData(), &error);
        if (U_FAILURE(error) && handles_->icu) {
            ucnv_close(handles_->icu);
            handles_->icu = nullptr;
        }
        failed_ = handles_->icu == nullptr;
    } else if (kind_ == Kind::Iconv) {
        handles_->iconv = iconv_open("UTF-16LE", converter.name().constData());
        failed_ = handles_->iconv == iconv_t(-1);
    }
}

CharsetDecoder::~CharsetDecoder() = default;

void CharsetDecoder::decode(QByteArrayView bytes, QString& text) {
    if (failed_) return;
    switch (kind_) {
    case Kind::Latin1: text.append(QLatin1StringView(bytes)); break;
    case Kind::Ascii: text.append(bytesAs7Bit(bytes.toByteArray())); break;
    case Kind::Utf8: decodeUtf8(bytes, text, false); break;
    case Kind::Icu: decodeIcu(bytes, text, false); break;
    case Kind::Iconv: decodeIconv(bytes, text, false); break;
    case Kind::Undeclared: decodeUndeclared(bytes, text, false); break;
    }
}

void CharsetDecoder::finish(QString& text) {
    if (failed_) return;
    switch (kind_) {
    case Kind::Utf8: decodeUtf8({}, text, true); break;
    case Kind::Icu: decodeIcu({}, text, true); break;
    case Kind::Iconv: decodeIconv({}, text, true); break;
    case Kind::Undeclared: decodeUndeclared({}, text, true); break;
    default: break;
    }
}

// Each line is judged on its own bytes, so one line in another charset
// spoils no other; the line's break goes out with it.
void CharsetDecoder::decodeUndeclared(QByteArrayView bytes, QString& text, bool last) {
    held_.append(bytes);
    qsizetype start = 0;
    for (qsizetype i = heldScanned_; i < held_.size(); ++i) {
        if (!isLineBreak(held_[i])) continue;
        appendUndeclaredText(QByteArrayView(held_).sliced(start, i + 1 - start), text);
        start = i + 1;
    }
    qsizetype end = start;
    if (last)
        end = held_.size();
    else if (held_.size() - start > LongestHeldLine)
        end = start + completeUtf8(QByteArrayView(held_).sliced(start));
    if (end > start) appendUndeclaredText(QByteArrayView(held_).sliced(start, end - start), text);
    held_.remove(0, end);
    heldScanned_ = held_.size();
}

void CharsetDecoder::decodeUtf8(QByteArrayView bytes, QString& text, bool last) {
    QByteArrayView whole = bytes;
    if (!held_.isEmpty()) {
        held_.append(bytes);
        whole = held_;
    }
    const qsizetype complete = last ? whole.size() : completeUtf8(whole);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const qsizetype start = text.size();
    text.resize(start + utf8.requiredSpace(complete));
    const QChar* end = utf8.appendToBuffer(text.data() + start, whole.first(complete));
    text.truncate(end - text.constData());
    held_ = whole.sliced(complete).toByteArray();
}

void CharsetDecoder::decodeIcu(QByteArrayView bytes, QString& text, bool last) {
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    for (;;) {
        // Every converter here gives at most two UTF-16 units per byte; a flush may add a few.
        const qsizetype start = text.size();
        text.resize(start + (sourceEnd - source) * 2 + 16);
        auto* target = reinterpret_cast<UChar*>(text.data()) + start;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(handles_->icu, &target, reinterpret_cast<UChar*>(text.data()) + text.size(), &source,
                       sourceEnd, nullptr, last, &error);
        text.truncate(target - reinterpret_cast<const UChar*>(text.constData()));
        if (error == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(error)) failed_ = true;
        return;
    }
}

// A byte sequence iconv cannot read becomes U+FFFD and the scan goes on after
// its first byte; one that the piece cuts short waits for the next piece.
void CharsetDecoder::decodeIconv(QByteArrayView bytes, QString& text, bool last) {
    held_.append(bytes);
    char* in = held_.data();
    size_t inLeft = size_t(held_.size());
    char16_t buffer[1024];
    const auto drain = [&](char* out) {
        text.append(reinterpret_cast<const QChar*>(buffer), (out - reinterpret_cast<char*>(buffer)) / 2);
    };
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(handles_->iconv, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        drain(out);
        if (result != size_t(-1) || error == EINVAL) break;
        if (error == E2BIG) continue;
        if (error != EILSEQ) {
            failed_ = true;
            return;
        }
        text += ReplacementChar;
        ++in;
        --inLeft;
    }
    held_.remove(0, held_.size() - qsizetype(inLeft));
    if (!last) return;
    if (!held_.isEmpty()) text += ReplacementChar;
    held_.clear();
    char* out = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof buffer;
    iconv(handles_->iconv, nullptr, nullptr, &out, &outLeft);  // the shift state's closing bytes
    drain(out);
}
