#include "mail/message_body.h"

#include "mail/bytes_to_lines.h"
#include "mail/charsets.h"
#include "mail/header_values.h"
#include "mail/message_decoders.h"
#include "mail/text_rules.h"

#include <QBuffer>

namespace {
bool isOneOf(const QString& encoding, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return sameText(encoding, QLatin1String(name)); });
}

// The transfer encoding the message's own body is read with.
QString effectiveEncoding(const MailMessage& msg) {
    QString encoding = msg.contentTransferEncoding;
    if (encoding.isEmpty()) {
        if (isMediaType(msg.contentType, QStringLiteral("application/mac-binhex40")))
            encoding = QStringLiteral("binhex40");
        else if (msg.encoding == MessageEncoding::Mime && !msg.boundaries.isEmpty() && !msg.isSinglePartMime)
            encoding = QStringLiteral("7bit");
    } else if (isMediaType(msg.contentType, QStringLiteral("multipart")) && !isIdentityEncoding(encoding)) {
        encoding.clear();  // an encoding on a multipart body is illegal and ignored
    }
    return encoding;
}

void removeTrailingEmptyLine(QStringList& lines) {
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
}

QByteArray readPartBytes(PartDecoder& reader, std::unique_ptr<PartDecoder>& next, bool& messageEnd) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    next = reader.readBody(buffer, messageEnd);
    return bytes;
}

std::unique_ptr<PartDecoder> readTextPart(MailMessage& msg, PartDecoder& reader, bool& messageEnd) {
    std::unique_ptr<PartDecoder> next;
    const QByteArray bytes = readPartBytes(reader, next, messageEnd);
    auto text = std::make_unique<TextPart>();
    reader.describePart(*text);
    text->body = bytesToLines(bytes, text->charset);
    removeTrailingEmptyLine(text->body);
    msg.parts.push_back(std::move(text));
    return next;
}

// The bytes go straight to the attachment's file; a part whose reading
// fails is released with its file. The part is described once read: a
// uuencoded block knows its scheme only from its first data line.
std::unique_ptr<PartDecoder> readAttachmentPart(MailMessage& msg, PartDecoder& reader, bool& messageEnd) {
    auto attachment = std::make_unique<AttachmentPart>();
    auto next = reader.readBody(attachment->createStorage(), messageEnd);
    attachment->finishStorage();
    reader.describePart(*attachment);
    msg.parts.push_back(std::move(attachment));
    return next;
}

// Body lines outside all parts, and the parts that boundary and "begin" lines start.
void readMultipartOrPlain(MailMessage& msg, ResponseLines& lines) {
    const CharsetConverter converter = resolveCharset(msg.charset);
    bool messageEnd = false;
    QByteArray line;
    while (!messageEnd && lines.readLine(line, ResponseLines::LineMode::Text)) {
        std::unique_ptr<PartDecoder> reader = decoderForLine(msg, lines, line);
        if (!reader) {
            msg.body.append(converter.convert(line).value_or(QString()));
            continue;
        }
        removeTrailingEmptyLine(msg.body);
        while (reader) {
            reader->readHeader();
            switch (reader->partType) {
            case PartType::Text:
                reader = readTextPart(msg, *reader, messageEnd);
                break;
            case PartType::Attachment:
                reader = readAttachmentPart(msg, *reader, messageEnd);
                break;
            case PartType::Ignore:
                reader.reset();
                break;
            case PartType::EndOfMessage:
                reader.reset();
                messageEnd = true;
                break;
            }
        }
    }
    removeTrailingEmptyLine(msg.body);
}

void readSinglePart(MailMessage& msg, ResponseLines& lines, bool encodingUnknown) {
    msg.isSinglePartMime = true;
    auto reader = MimePartDecoder::forEncodedBody(msg, lines);
    reader->readHeader();
    bool messageEnd = false;
    std::unique_ptr<PartDecoder> next;  // a part after this one is not read
    if (reader->partType == PartType::Text && !encodingUnknown)
        msg.body = bytesToLines(readPartBytes(*reader, next, messageEnd), msg.charset);
    else
        next = readAttachmentPart(msg, *reader, messageEnd);
    // A boundary line may have stopped the part early: what follows up to the
    // end marker is dropped, so the next reply is never read from it.
    QByteArray rest;
    while (!messageEnd && lines.readLine(rest, ResponseLines::LineMode::Binary)) {
    }
}
}  // namespace

void readMessageBody(MailMessage& msg, ResponseLines& lines) {
    const QString encoding = effectiveEncoding(msg);
    const bool unknown = !encoding.isEmpty() && !isOneOf(encoding, {"7bit", "quoted-printable", "base64", "8bit", "binary"});
    const bool multipart = !unknown && msg.encoding == MessageEncoding::Mime && !msg.boundaries.isEmpty();
    const bool plain = msg.encoding == MessageEncoding::PlainText && !isOneOf(msg.contentTransferEncoding, {"base64", "quoted-printable"});
    if (multipart || plain)
        readMultipartOrPlain(msg, lines);
    else
        readSinglePart(msg, lines, unknown);
}
