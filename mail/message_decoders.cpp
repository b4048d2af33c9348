#include "mail/message_decoders.h"

#include "mail/base64_lines.h"
#include "mail/binhex.h"
#include "mail/header_values.h"
#include "mail/quoted_printable.h"
#include "mail/text_rules.h"
#include "mail/uu_lines.h"

#include <QIODevice>

using LineMode = TIdResponseLines::LineMode;

bool IsIdentityEncoding(const QString& encoding) {
    return SameText(encoding, QLatin1String("7bit")) || SameText(encoding, QLatin1String("8bit")) ||
           SameText(encoding, QLatin1String("binary"));
}

namespace {
bool IsMultipart(const QString& contentType) { return IsMediaType(contentType, QStringLiteral("multipart")); }

// "--" and the boundary, then "--" for a closing line; nothing else may follow.
bool IsBoundaryLine(const QByteArray& line, const QString& boundary, bool closing) {
    const qsizetype size = boundary.size() + (closing ? 4 : 2);
    if (line.size() != size || !line.startsWith("--") || (closing && !line.endsWith("--"))) return false;
    return SameText(BytesAs8Bit(line.sliced(2, boundary.size())), boundary);
}

QString SafeFileName(const QString& name) {
    QString safe = DecodeHeaderWords(name);
    safe.remove(0, std::max(safe.lastIndexOf(u'/'), safe.lastIndexOf(u'\\')) + 1);
    for (QChar& c : safe)
        if (QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
    return safe;
}

QByteArrayView TrimBytes(QByteArrayView bytes) {
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes.front()) <= 0x20) bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes.back()) <= 0x20) bytes.chop(1);
    return bytes;
}

// The content type a part records when its header names none.
QString DefaultPartType(const TIdMessage& msg) { return msg.Encoding == meMIME ? QStringLiteral("text/plain") : QString(); }
}  // namespace

// MIME part reader

TIdMessageDecoderMIME::TIdMessageDecoderMIME(TIdMessage& msg, TIdResponseLines& lines)
    : TIdMessageDecoder(msg, lines),
      BodyEncoded(!msg.ContentTransferEncoding.isEmpty() && !IsMultipart(msg.ContentType) &&
                  !IsIdentityEncoding(msg.ContentTransferEncoding)),
      boundary_(msg.MIMEBoundary.Boundary()),
      parentPart_(msg.MIMEBoundary.ParentPart()) {}

std::unique_ptr<TIdMessageDecoderMIME> TIdMessageDecoderMIME::ForEncodedBody(TIdMessage& msg, TIdResponseLines& lines,
                                                                             std::optional<QByteArray> firstLine) {
    auto reader = std::make_unique<TIdMessageDecoderMIME>(msg, lines);
    reader->BodyEncoded = true;
    reader->parentPart_ = -1;
    reader->firstLine_ = std::move(firstLine);
    return reader;
}

std::unique_ptr<TIdMessageDecoderMIME> TIdMessageDecoderMIME::Ignored(TIdMessage& msg, TIdResponseLines& lines) {
    auto reader = std::make_unique<TIdMessageDecoderMIME>(msg, lines);
    reader->PartType = mcptIgnore;
    return reader;
}

void TIdMessageDecoderMIME::ReadHeader() {
    if (PartType == mcptIgnore) return;
    if (BodyEncoded) {
        Classify(msg_.ContentType, msg_.ContentDisposition);
        return;
    }
    QByteArray line;
    for (;;) {
        if (!lines_.ReadLine(line, LineMode::Text)) {
            PartType = mcptEOF;
            return;
        }
        if (line.isEmpty()) break;
        AddHeaderLine(BytesAs7Bit(line));
    }
    const QString contentType = ContentTypeValue();
    if (IsMultipart(contentType)) {
        const QString boundary = HeaderParamValue(contentType, QStringLiteral("boundary"));
        if (!boundary.isEmpty()) boundary_ = boundary;
        msg_.MIMEBoundary.Push(boundary_, int(msg_.MessageParts.size()));
    }
    Classify(contentType, Header(u"Content-Disposition"));
}

void TIdMessageDecoderMIME::AddHeaderLine(const QString& line) {
    const bool folded = line.startsWith(u' ') || line.startsWith(u'\t');
    if (folded && !headers_.isEmpty()) {
        headers_.last().text += u' ' + TrimLeft(line);
        return;
    }
    const QString text = folded ? TrimLeft(line) : line;
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        headers_.append({text, false});
        return;
    }
    qsizetype nameEnd = colon;
    while (nameEnd > 0 && text[nameEnd - 1] == u' ') --nameEnd;
    qsizetype valueStart = colon + 1;
    while (valueStart < text.size() && text[valueStart] == u' ') ++valueStart;
    headers_.append({text.left(nameEnd) + u'=' + text.mid(valueStart), true});
}

QString TIdMessageDecoderMIME::Header(QStringView name) const {
    for (const HeaderEntry& entry : headers_) {
        if (!entry.named) continue;
        const qsizetype sign = entry.text.indexOf(u'=');
        if (SameText(QStringView(entry.text).first(sign), name)) return entry.text.mid(sign + 1);
    }
    return {};
}

QString TIdMessageDecoderMIME::ContentTypeValue() const {
    return BodyEncoded ? msg_.ContentType : Header(u"Content-Type");
}

QString TIdMessageDecoderMIME::TransferEncodingValue() const {
    return BodyEncoded ? msg_.ContentTransferEncoding : Header(u"Content-Transfer-Encoding");
}

void TIdMessageDecoderMIME::Classify(const QString& contentType, const QString& disposition) {
    QString name = HeaderParamValue(disposition, QStringLiteral("filename"));
    if (name.isEmpty()) name = HeaderParamValue(contentType, QStringLiteral("name"));
    FileName = name.isEmpty() ? QString() : SafeFileName(name);
    const bool textual = IsMediaType(contentType, QStringLiteral("text")) || IsMultipart(contentType);
    PartType = textual && !SameText(HeaderMainValue(disposition), QLatin1String("attachment")) ? mcptText
                                                                                               : mcptAttachment;
}

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderMIME::ReadBody(QIODevice& out, bool& messageEnd) {
    const QString contentType = ContentTypeValue();
    QString encoding = TransferEncodingValue();
    if (encoding.isEmpty()) {
        if (IsMediaType(contentType, QStringLiteral("application/mac-binhex40")))
            encoding = QStringLiteral("binhex40");
        else if (!IsMediaType(contentType, QStringLiteral("application/octet-stream")))
            encoding = QStringLiteral("7bit");
    } else if (IsMultipart(contentType) && !IsIdentityEncoding(encoding)) {
        encoding.clear();
    }
    enum class Decoder { None, QuotedPrintable, Base64, BinHex } decoder = Decoder::None;
    if (SameText(encoding, QLatin1String("base64")))
        decoder = Decoder::Base64;
    else if (SameText(encoding, QLatin1String("quoted-printable")))
        decoder = Decoder::QuotedPrintable;
    else if (SameText(encoding, QLatin1String("binhex40")))
        decoder = Decoder::BinHex;
    const LineMode mode = decoder == Decoder::None ? (SameText(encoding, QLatin1String("7bit")) ? LineMode::Text
                                                                                                : LineMode::Binary)
                          : decoder == Decoder::BinHex ? LineMode::Binary
                                                       : LineMode::Text;

    TIdBase64LineDecoder base64;
    QByteArray binHexText;
    QByteArray decoded;
    bool firstData = true;
    std::unique_ptr<TIdMessageDecoder> next;
    QByteArray line;
    for (;;) {
        if (firstLine_) {
            line = std::move(*firstLine_);
            firstLine_.reset();
        } else if (!lines_.ReadLine(line, mode)) {
            messageEnd = true;
            break;
        }
        if (!boundary_.isEmpty()) {
            if (IsBoundaryLine(line, boundary_, false)) {
                next = std::make_unique<TIdMessageDecoderMIME>(msg_, lines_);
                break;
            }
            if (IsBoundaryLine(line, boundary_, true)) {
                msg_.MIMEBoundary.Pop();
                break;
            }
        }
        decoded.clear();
        switch (decoder) {
        case Decoder::QuotedPrintable:
            DecodeQuotedPrintableLine(line, decoded);
            break;
        case Decoder::Base64:
            base64.DecodeLine(line, decoded);
            break;
        case Decoder::BinHex:
            binHexText += line;
            break;
        case Decoder::None:
            if (mode == LineMode::Text) {
                decoded = line + "\r\n";
            } else {
                if (!firstData) decoded = "\r\n";
                decoded += line;
            }
            break;
        }
        firstData = false;
        out.write(decoded);
    }
    if (decoder == Decoder::BinHex) DecodeBinHex(binHexText, out);
    decoded.clear();
    base64.Finish(decoded);
    out.write(decoded);
    return next;
}

void TIdMessageDecoderMIME::DescribePart(TIdMessagePart& part) const {
    if (BodyEncoded) {
        // The message's own header describes its encoded body.
        const QStringList& headers = msg_.Headers;
        part.ContentType = LookupHeader(headers, QStringLiteral("Content-Type"));
        // The parameter as written: a missing one is not the message's us-ascii default.
        part.CharSet = HeaderParamValue(part.ContentType, QStringLiteral("charset"));
        part.ContentTransfer = msg_.ContentTransferEncoding;
        part.ContentDisposition = msg_.ContentDisposition;
        part.ContentID = LookupHeader(headers, QStringLiteral("Content-ID"));
        part.ContentLocation = LookupHeader(headers, QStringLiteral("Content-Location"));
        part.ContentDescription = LookupHeader(headers, QStringLiteral("Content-Description"));
    } else {
        const QString contentType = Header(u"Content-Type");
        part.ContentType = contentType;
        part.CharSet = HeaderParamValue(contentType, QStringLiteral("charset"));
        part.ContentTransfer = Header(u"Content-Transfer-Encoding");
        part.ContentDisposition = Header(u"Content-Disposition");
        part.ContentID = Header(u"Content-ID");
        part.ContentLocation = Header(u"Content-Location");
        part.ContentDescription = Header(u"Content-Description");
        static const QStringList described = {"Content-Type",        "Content-Transfer-Encoding", "Content-Disposition",
                                              "Content-ID",          "Content-Location",          "Content-Description"};
        for (const HeaderEntry& entry : headers_) {
            const QStringView name = entry.named ? QStringView(entry.text).first(entry.text.indexOf(u'=')) : QStringView();
            const bool isDescribed = std::any_of(described.begin(), described.end(),
                                                 [&](const QString& known) { return SameText(name, known); });
            if (!isDescribed) part.ExtraHeaders.append(entry.text);
        }
    }
    if (part.ContentType.isEmpty()) part.ContentType = DefaultPartType(msg_);
    if (IsMultipart(part.ContentType) && !IsIdentityEncoding(part.ContentTransfer)) part.ContentTransfer.clear();
    if (part.ContentTransfer.isEmpty() && IsMediaType(part.ContentType, QStringLiteral("application/mac-binhex40")))
        part.ContentTransfer = QStringLiteral("binhex40");
    part.FileName = FileName;
    part.ParentPart = parentPart_;
}

// Uuencoded block reader

TIdMessageDecoderUUE::TIdMessageDecoderUUE(TIdMessage& msg, TIdResponseLines& lines, const QString& fileName)
    : TIdMessageDecoder(msg, lines), parentPart_(msg.MIMEBoundary.ParentPart()) {
    PartType = mcptAttachment;
    FileName = fileName;
}

std::unique_ptr<TIdMessageDecoder> TIdMessageDecoderUUE::ReadBody(QIODevice& out, bool& messageEnd) {
    QByteArray line;
    if (!lines_.ReadLine(line, LineMode::Text)) {
        messageEnd = true;
        return nullptr;
    }
    if (line.isEmpty()) return nullptr;
    const unsigned char first = static_cast<unsigned char>(line[0]);
    TIdUUScheme scheme;
    if (first >= 0x20 && first <= 'U')
        scheme = TIdUUScheme::UUE;
    else if (first == 'h')
        scheme = TIdUUScheme::XXE;
    else
        throw EIdMessageDecoderError(QStringLiteral("Unrecognized UUE encoding scheme."));
    scheme_ = scheme == TIdUUScheme::UUE ? QStringLiteral("UUE") : QStringLiteral("XXE");
    const char fill = UUFillChar(scheme);
    QByteArray decoded;
    do {
        const QByteArrayView trimmed = TrimBytes(line);
        if (trimmed.compare("end", Qt::CaseInsensitive) == 0) return nullptr;
        if (trimmed.isEmpty() || line.count(fill) == line.size()) continue;
        decoded.clear();
        DecodeUULine(line, scheme, decoded);
        out.write(decoded);
    } while (lines_.ReadLine(line, LineMode::Text));
    messageEnd = true;
    return nullptr;
}

void TIdMessageDecoderUUE::DescribePart(TIdMessagePart& part) const {
    part.ContentType = DefaultPartType(msg_);
    part.ContentTransfer = scheme_;
    part.FileName = FileName;
    part.ParentPart = parentPart_;
}

// Where parts start

std::unique_ptr<TIdMessageDecoder> CheckForStart(TIdMessage& msg, TIdResponseLines& lines, const QByteArray& line) {
    const QString boundary = msg.MIMEBoundary.Boundary();
    if (!boundary.isEmpty()) {
        if (IsBoundaryLine(line, boundary, false)) return std::make_unique<TIdMessageDecoderMIME>(msg, lines);
        if (IsBoundaryLine(line, boundary, true)) {
            msg.MIMEBoundary.Pop();
            return TIdMessageDecoderMIME::Ignored(msg, lines);
        }
    }
    // Only a body that is not multipart can be encoded as a whole.
    const QString& encoding = msg.ContentTransferEncoding;
    const bool encodedBody =
        SameText(encoding, QLatin1String("base64")) || SameText(encoding, QLatin1String("quoted-printable"));
    if (encodedBody && !IsMultipart(msg.ContentType)) return TIdMessageDecoderMIME::ForEncodedBody(msg, lines, line);

    // "begin", a space, three digits of file mode, a space, the file name.
    const bool begins = line.size() >= 10 && QByteArrayView(line).first(6).compare("begin ", Qt::CaseInsensitive) == 0 &&
                        std::isdigit(static_cast<unsigned char>(line[6])) &&
                        std::isdigit(static_cast<unsigned char>(line[7])) &&
                        std::isdigit(static_cast<unsigned char>(line[8])) && line[9] == ' ';
    if (begins) return std::make_unique<TIdMessageDecoderUUE>(msg, lines, BytesAs8Bit(line.sliced(10)));
    return nullptr;
}
