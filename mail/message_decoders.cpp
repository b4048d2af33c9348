/*
 * Turns the body lines of a retrieved message into parts. decoderForLine inspects one body line
 * and returns a reader when that line opens a MIME part, a whole encoded body or a uuencoded
 * block. A reader's readHeader sets partType and fileName, readBody writes decoded bytes to a
 * QIODevice until a boundary line or the end of the response, and describePart fills a MessagePart
 * afterwards. readBody returns the reader for the part that the next boundary line opens, so the
 * caller chains readers. The message's BoundaryStack is shared state: multipart part headers push
 * onto it and boundary lines pop it.
 */
#include "mail/message_decoders.h"

#include "mail/base64_lines.h"
#include "mail/binhex.h"
#include "mail/header_values.h"
#include "mail/quoted_printable.h"
#include "mail/text_rules.h"
#include "mail/undeclared_text.h"
#include "mail/uu_lines.h"

#include <QIODevice>

using LineMode = ResponseLines::LineMode;

// These three encodings leave the bytes as they are; the names are compared with sameText.
bool isIdentityEncoding(const QString& encoding) {
    return sameText(encoding, QLatin1String("7bit")) || sameText(encoding, QLatin1String("8bit")) ||
           sameText(encoding, QLatin1String("binary"));
}

namespace {
bool isMultipart(const QString& contentType) { return isMediaType(contentType, QStringLiteral("multipart")); }

// A boundary line of a boundary in force: how far out that boundary lies
// (0 is the current one) and whether the line closes it.
struct BoundaryLine {
    int depth;
    bool closing;
};

// The line's bytes are viewed as Latin-1 so they can be compared with the stored boundary text.
bool sameBoundary(QByteArrayView text, const QString& boundary) { return sameText(boundary, QLatin1StringView(text)); }

// "--" and a boundary, then "--" on a closing line; blanks after it are
// transport padding (RFC 2046, section 5.1.1). An outer boundary also ends
// the inner multiparts that were never closed before it.
std::optional<BoundaryLine> boundaryLine(QByteArrayView line, const BoundaryStack& boundaries) {
    if (!line.startsWith("--")) return std::nullopt;
    while (line.endsWith(' ') || line.endsWith('\t')) line.chop(1);
    const QByteArrayView text = line.sliced(2);
    // The innermost boundary is tried first. With "outer" at depth 1 and "inner" at depth 0, the
    // line "--outer--" gives depth 1 with closing set.
    for (int depth = 0; depth < boundaries.count(); ++depth) {
        const QString& boundary = boundaries.boundaryAt(depth);
        if (sameBoundary(text, boundary)) return BoundaryLine{depth, false};
        if (text.endsWith("--") && sameBoundary(text.chopped(2), boundary)) return BoundaryLine{depth, true};
    }
    return std::nullopt;
}

QString safeFileName(const QString& name) {
    QString safe = decodeHeaderWords(name);
    // Everything up to the last slash or backslash is cut, so "a\b/c.txt" becomes "c.txt". With
    // neither present both searches give -1, the sum is 0, and nothing is removed.
    safe.remove(0, std::max(safe.lastIndexOf(u'/'), safe.lastIndexOf(u'\\')) + 1);
    for (QChar& c : safe)
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
    return safe;
}

// Strips bytes at or below 0x20, meaning control characters and the space, from both ends.
QByteArrayView trimBytes(QByteArrayView bytes) {
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes.front()) <= 0x20) bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) <= 0x20) bytes.chop(1);
    return bytes;
}

// The content type a uuencoded block, or an encoded body without a
// Content-Type header of its own, records.
QString defaultPartType(const MailMessage& msg) { return msg.encoding == MessageEncoding::Mime ? QStringLiteral("text/plain") : QString(); }

// The content type of a MIME part whose header names none: plain text
// (RFC 2045, section 5.2), or in a digest a message (RFC 2046, section 5.1.5).
QString implicitPartType(bool inDigest) {
    return inDigest ? QStringLiteral("message/rfc822") : QStringLiteral("text/plain");
}

// More header than this in one part is read and dropped.
constexpr qsizetype LongestPartHeader = 1024 * 1024;
}  // namespace

// MIME part reader

MimePartDecoder::MimePartDecoder(MailMessage& msg, ResponseLines& lines)
    : PartDecoder(msg, lines),
      bodyEncoded(!msg.contentTransferEncoding.isEmpty() && !isMultipart(msg.contentType) &&
                  !isIdentityEncoding(msg.contentTransferEncoding)),
      boundary_(msg.boundaries.boundary()),
      parentPart_(msg.boundaries.parentPart()),
      inDigest_(msg.boundaries.inDigest()) {}

// bodyEncoded is forced on so that readHeader reads no part header and takes the type from the
// message. firstLine is the line decoderForLine has already consumed; readBody replays it before
// reading any more.
std::unique_ptr<MimePartDecoder> MimePartDecoder::forEncodedBody(MailMessage& msg, ResponseLines& lines,
                                                                 std::optional<QByteArray> firstLine) {
    auto reader = std::make_unique<MimePartDecoder>(msg, lines);
    reader->bodyEncoded = true;
    reader->parentPart_ = -1;
    reader->firstLine_ = std::move(firstLine);
    return reader;
}

// An Ignore reader does nothing in readHeader, so the caller simply drops it; it is returned after
// a closing boundary line.
std::unique_ptr<MimePartDecoder> MimePartDecoder::ignored(MailMessage& msg, ResponseLines& lines) {
    auto reader = std::make_unique<MimePartDecoder>(msg, lines);
    reader->partType = PartType::Ignore;
    return reader;
}

void MimePartDecoder::readHeader() {
    if (partType == PartType::Ignore) return;
    // A whole encoded body has no header of its own, so it is classified from the message's
    // Content-Type and Content-Disposition.
    if (bodyEncoded) {
        classify(msg_.contentType, msg_.contentDisposition);
        return;
    }
    QByteArray line;
    qsizetype headerSize = 0;
    for (;;) {
        // If the response ends before the blank line, the part becomes EndOfMessage.
        if (!lines_.readLine(line, LineMode::Text)) {
            partType = PartType::EndOfMessage;
            return;
        }
        if (line.isEmpty()) break;
        headerSize += line.size();
        // headerSize counts bytes without line breaks. Lines beyond LongestPartHeader are still
        // read but not kept, so the header still ends at its own blank line.
        if (headerSize <= LongestPartHeader) addHeaderLine(undeclaredText(line));
    }
    const QString contentType = contentTypeValue();
    if (isMultipart(contentType)) {
        const QString boundary = headerParamValue(contentType, QStringLiteral("boundary"));
        // A multipart part with no boundary parameter reuses the enclosing boundary. The current
        // part count is pushed as the parent index of the parts nested inside it.
        if (!boundary.isEmpty()) boundary_ = boundary;
        msg_.boundaries.push(boundary_, int(msg_.parts.size()), isMediaType(contentType, QStringLiteral("multipart/digest")));
    }
    classify(contentType, header(u"Content-Disposition"));
}

void MimePartDecoder::addHeaderLine(const QString& line) {
    // A folded line joins the previous entry with one space; a folded first line is trimmed and
    // stored as a line of its own.
    const bool folded = line.startsWith(u' ') || line.startsWith(u'\t');
    if (folded && !headers_.isEmpty()) {
        headers_.last().text += u' ' + trimLeft(line);
        return;
    }
    const QString text = folded ? trimLeft(line) : line;
    const qsizetype colon = text.indexOf(u':');
    // An entry without a colon is stored unnamed; header() skips it, but describePart still copies
    // it to extraHeaders.
    if (colon < 0) {
        headers_.append({text, false});
        return;
    }
    // Spaces around the colon are dropped and name and value are joined with "=", so "Content-Type
    // : text/plain" is stored as "Content-Type=text/plain".
    qsizetype nameEnd = colon;
    while (nameEnd > 0 && text[nameEnd - 1] == u' ') --nameEnd;
    qsizetype valueStart = colon + 1;
    while (valueStart < text.size() && text[valueStart] == u' ') ++valueStart;
    headers_.append({text.left(nameEnd) + u'=' + text.mid(valueStart), true});
}

QString MimePartDecoder::header(QStringView name) const {
    for (const HeaderEntry& entry : headers_) {
        if (!entry.named) continue;
        const qsizetype sign = entry.text.indexOf(u'=');
        // The first named entry that matches wins, so a repeated header keeps its earliest value.
        if (sameText(QStringView(entry.text).first(sign), name)) return entry.text.mid(sign + 1);
    }
    return {};
}

QString MimePartDecoder::contentTypeValue() const {
    if (bodyEncoded) return msg_.contentType;
    const QString written = header(u"Content-Type");
    // If no type is written, the part is text/plain, or message/rfc822 inside a digest.
    return written.isEmpty() ? implicitPartType(inDigest_) : withTextSubtype(written);
}

QString MimePartDecoder::transferEncodingValue() const {
    return bodyEncoded ? msg_.contentTransferEncoding : header(u"Content-Transfer-Encoding");
}

void MimePartDecoder::classify(const QString& contentType, const QString& disposition) {
    // The disposition's filename is preferred; the type's name parameter is only the fallback.
    QString name = headerParamText(disposition, QStringLiteral("filename"));
    if (name.isEmpty()) name = headerParamText(contentType, QStringLiteral("name"));
    fileName = name.isEmpty() ? QString() : safeFileName(name);
    const bool textual = isMediaType(contentType, QStringLiteral("text")) || isMultipart(contentType);
    // Text and multipart parts are Text unless the disposition says "attachment"; every other type
    // is an Attachment. Example: text/plain with "attachment; filename=a.txt" is an Attachment
    // named "a.txt".
    partType = textual && !sameText(headerMainValue(disposition), QLatin1String("attachment")) ? PartType::Text
                                                                                               : PartType::Attachment;
}

std::unique_ptr<PartDecoder> MimePartDecoder::readBody(QIODevice& out, bool& messageEnd) {
    const QString contentType = contentTypeValue();
    QString encoding = transferEncodingValue();
    // With no encoding given, mac-binhex40 reads as binhex40 and octet-stream stays empty, so it
    // passes through as binary lines; anything else is 7bit.
    if (encoding.isEmpty()) {
        if (isMediaType(contentType, QStringLiteral("application/mac-binhex40")))
            encoding = QStringLiteral("binhex40");
        else if (!isMediaType(contentType, QStringLiteral("application/octet-stream")))
            encoding = QStringLiteral("7bit");
    } else if (isMultipart(contentType) && !isIdentityEncoding(encoding)) {
        // An encoding on a multipart body is dropped, so its lines pass through undecoded in
        // Binary mode.
        encoding.clear();
    }
    enum class Decoder { None, QuotedPrintable, Base64, BinHex } decoder = Decoder::None;
    if (sameText(encoding, QLatin1String("base64")))
        decoder = Decoder::Base64;
    else if (sameText(encoding, QLatin1String("quoted-printable")))
        decoder = Decoder::QuotedPrintable;
    else if (sameText(encoding, QLatin1String("binhex40")))
        decoder = Decoder::BinHex;
    // 7bit and the line-based quoted-printable and base64 read in Text mode; binhex40, 8bit,
    // binary, empty and unknown encodings read in Binary mode.
    const LineMode mode = decoder == Decoder::None ? (sameText(encoding, QLatin1String("7bit")) ? LineMode::Text
                                                                                                : LineMode::Binary)
                          : decoder == Decoder::BinHex ? LineMode::Binary
                                                       : LineMode::Text;

    Base64LineDecoder base64;
    BinHexDecoder binHex(out);
    QByteArray decoded;  // one line's bytes; its room is used again for every line
    bool firstData = true;
    std::unique_ptr<PartDecoder> next;
    QByteArray line;
    for (;;) {
        if (firstLine_) {
            line = std::move(*firstLine_);
            firstLine_.reset();
        } else if (!lines_.readLine(line, mode)) {
            messageEnd = true;
            break;
        }
        // The boundary check runs on every line, including a replayed first line. Depth is passed
        // to pop, plus one when the line closes that boundary. A line that opens a new part also
        // yields the reader for that next part.
        if (!boundary_.isEmpty()) {
            if (const std::optional<BoundaryLine> boundary = boundaryLine(line, msg_.boundaries)) {
                msg_.boundaries.pop(boundary->depth + (boundary->closing ? 1 : 0));
                if (!boundary->closing) next = std::make_unique<MimePartDecoder>(msg_, lines_);
                break;
            }
        }
        decoded.resize(0);
        switch (decoder) {
        case Decoder::QuotedPrintable:
            decodeQuotedPrintableLine(line, decoded);
            break;
        case Decoder::Base64:
            base64.decodeLine(line, decoded);
            break;
        case Decoder::BinHex:
            binHex.decode(line);
            break;
        case Decoder::None:
            // Binary mode puts CR LF between lines, Text mode after each line. For the lines "a"
            // and "b", Binary gives "a\r\nb" and Text gives "a\r\nb\r\n".
            if (mode == LineMode::Binary && !firstData) decoded += "\r\n";
            decoded += line;
            if (mode == LineMode::Text) decoded += "\r\n";
            break;
        }
        firstData = false;
        out.write(decoded.constData(), decoded.size());  // a copy, so the buffer is never shared and keeps its room
    }
    // BinHex output is completed once the lines end. base64.finish runs whatever decoder was used,
    // and its output is written as well.
    if (decoder == Decoder::BinHex) binHex.finish();
    decoded.resize(0);
    base64.finish(decoded);
    out.write(decoded);
    return next;
}

void MimePartDecoder::describePart(MessagePart& part) const {
    // An encoded whole body is described from the message's own header lines.
    if (bodyEncoded) {
        // The message's own header describes its encoded body.
        const QStringList& headers = msg_.headers;
        part.contentType = headerValue(headers, QStringLiteral("Content-Type"));
        // The parameter as written: a missing one is not the message's us-ascii default.
        part.charset = headerParamValue(part.contentType, QStringLiteral("charset"));
        part.contentTransfer = msg_.contentTransferEncoding;
        part.contentDisposition = msg_.contentDisposition;
        part.contentId = headerValue(headers, QStringLiteral("Content-ID"));
        part.contentLocation = headerValue(headers, QStringLiteral("Content-Location"));
        part.contentDescription = headerValue(headers, QStringLiteral("Content-Description"));
    } else {
        const QString contentType = contentTypeValue();
        part.contentType = contentType;
        part.charset = headerParamValue(contentType, QStringLiteral("charset"));
        part.contentTransfer = header(u"Content-Transfer-Encoding");
        part.contentDisposition = header(u"Content-Disposition");
        part.contentId = header(u"Content-ID");
        part.contentLocation = header(u"Content-Location");
        part.contentDescription = header(u"Content-Description");
        static const QStringList described = {"Content-Type",        "Content-Transfer-Encoding", "Content-Disposition",
                                              "Content-ID",          "Content-Location",          "Content-Description"};
        // Every entry outside the six described names, unnamed ones included, goes to extraHeaders
        // in its stored "Name=value" form.
        for (const HeaderEntry& entry : headers_) {
            const QStringView name = entry.named ? QStringView(entry.text).first(entry.text.indexOf(u'=')) : QStringView();
            const bool isDescribed = std::any_of(described.begin(), described.end(),
                                                 [&](const QString& known) { return sameText(name, known); });
            if (!isDescribed) part.extraHeaders.append(entry.text);
        }
    }
    // A part with no type becomes text/plain in a MIME message and stays empty otherwise.
    if (part.contentType.isEmpty()) part.contentType = defaultPartType(msg_);
    // This mirrors readBody: a multipart part records no encoding other than an identity one.
    if (isMultipart(part.contentType) && !isIdentityEncoding(part.contentTransfer)) part.contentTransfer.clear();
    if (part.contentTransfer.isEmpty() && isMediaType(part.contentType, QStringLiteral("application/mac-binhex40")))
        part.contentTransfer = QStringLiteral("binhex40");
    part.fileName = fileName;
    part.parentPart = parentPart_;
}

// Uuencoded block reader

UuPartDecoder::UuPartDecoder(MailMessage& msg, ResponseLines& lines, const QString& name)
    : PartDecoder(msg, lines), parentPart_(msg.boundaries.parentPart()) {
    // A uuencoded block is always an attachment, named by its "begin" line.
    partType = PartType::Attachment;
    fileName = name;
}

std::unique_ptr<PartDecoder> UuPartDecoder::readBody(QIODevice& out, bool& messageEnd) {
    QByteArray line;
    // The first data line picks the scheme; an empty first line ends the block with nothing
    // written.
    if (!lines_.readLine(line, LineMode::Text)) {
        messageEnd = true;
        return nullptr;
    }
    if (line.isEmpty()) return nullptr;
    const unsigned char first = static_cast<unsigned char>(line[0]);
    UuScheme scheme;
    // A first byte from 0x20 to 'U' means UUE and 'h' means XXE; any other byte throws
    // PartDecodeError.
    if (first >= 0x20 && first <= 'U')
        scheme = UuScheme::UUE;
    else if (first == 'h')
        scheme = UuScheme::XXE;
    else
        throw PartDecodeError(QStringLiteral("Unrecognized UUE encoding scheme."));
    scheme_ = scheme == UuScheme::UUE ? QStringLiteral("UUE") : QStringLiteral("XXE");
    const char fill = uuFillChar(scheme);
    QByteArray decoded;
    do {
        const QByteArrayView trimmed = trimBytes(line);
        // A trimmed line reading "end", in any case, closes the block. Blank lines and lines made
        // only of the fill character are skipped, and continue moves on to the next read.
        if (trimmed.compare("end", Qt::CaseInsensitive) == 0) return nullptr;
        if (trimmed.isEmpty() || line.count(fill) == line.size()) continue;
        decoded.clear();
        decodeUuLine(line, scheme, decoded);
        out.write(decoded.constData(), decoded.size());  // a copy, so the buffer is never shared and keeps its room
    } while (lines_.readLine(line, LineMode::Text));
    // The response ran out before an "end" line.
    messageEnd = true;
    return nullptr;
}

// scheme_ is set only by readBody, so this must run after it, as the attachment path does.
void UuPartDecoder::describePart(MessagePart& part) const {
    part.contentType = defaultPartType(msg_);
    part.contentTransfer = scheme_;
    part.fileName = fileName;
    part.parentPart = parentPart_;
}

// Where parts start

std::unique_ptr<PartDecoder> decoderForLine(MailMessage& msg, ResponseLines& lines, const QByteArray& line) {
    // A boundary line outside any part pops to its depth. A line that opens a part returns a fresh
    // MIME reader; a closing line pops once more and returns an Ignore reader.
    if (const std::optional<BoundaryLine> boundary = boundaryLine(line, msg.boundaries)) {
        msg.boundaries.pop(boundary->depth);
        if (!boundary->closing) return std::make_unique<MimePartDecoder>(msg, lines);
        msg.boundaries.pop();
        return MimePartDecoder::ignored(msg, lines);
    }
    // Only a body that is not multipart can be encoded as a whole.
    const QString& encoding = msg.contentTransferEncoding;
    const bool encodedBody =
        sameText(encoding, QLatin1String("base64")) || sameText(encoding, QLatin1String("quoted-printable"));
    // A base64 or quoted-printable message body is read as one part, and this line becomes its
    // first data line.
    if (encodedBody && !isMultipart(msg.contentType)) return MimePartDecoder::forEncodedBody(msg, lines, line);

    // "begin", a space, three digits of file mode, a space, the file name.
    const bool begins = line.size() >= 10 && QByteArrayView(line).first(6).compare("begin ", Qt::CaseInsensitive) == 0 &&
                        std::isdigit(static_cast<unsigned char>(line[6])) &&
                        std::isdigit(static_cast<unsigned char>(line[7])) &&
                        std::isdigit(static_cast<unsigned char>(line[8])) && line[9] == ' ';
    // The file name is everything after the tenth byte, read as 8-bit text, so "begin 644
    // photo.jpg" names "photo.jpg".
    if (begins) return std::make_unique<UuPartDecoder>(msg, lines, bytesAs8Bit(line.sliced(10)));
    return nullptr;
}
