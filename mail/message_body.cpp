#include "mail/message_body.h"

#include "mail/bytes_to_lines.h"
#include "mail/charsets.h"
#include "mail/header_values.h"
#include "mail/message_decoders.h"
#include "mail/text_rules.h"

#include <QBuffer>

namespace {
bool IsOneOf(const QString& encoding, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return SameText(encoding, QLatin1String(name)); });
}

// The transfer encoding the message's own body is read with.
QString EffectiveEncoding(const TIdMessage& msg) {
    QString encoding = msg.ContentTransferEncoding;
    if (encoding.isEmpty()) {
        if (IsMediaType(msg.ContentType, QStringLiteral("application/mac-binhex40")))
            encoding = QStringLiteral("binhex40");
        else if (msg.Encoding == meMIME && !msg.MIMEBoundary.IsEmpty() && !msg.IsMsgSinglePartMime)
            encoding = QStringLiteral("7bit");
    } else if (IsMediaType(msg.ContentType, QStringLiteral("multipart")) && !IsIdentityEncoding(encoding)) {
        encoding.clear();  // an encoding on a multipart body is illegal and ignored
    }
    return encoding;
}

void RemoveTrailingEmptyLine(QStringList& lines) {
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
}

QByteArray ReadPartBytes(TIdMessageDecoder& reader, std::unique_ptr<TIdMessageDecoder>& next, bool& messageEnd) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    next = reader.ReadBody(buffer, messageEnd);
    return bytes;
}

std::unique_ptr<TIdMessageDecoder> ReadTextPart(TIdMessage& msg, TIdMessageDecoder& reader, bool& messageEnd) {
    std::unique_ptr<TIdMessageDecoder> next;
    const QByteArray bytes = ReadPartBytes(reader, next, messageEnd);
    auto text = std::make_unique<TIdText>();
    reader.DescribePart(*text);
    text->Body = BytesToLines(bytes, text->CharSet);
    RemoveTrailingEmptyLine(text->Body);
    msg.MessageParts.push_back(std::move(text));
    return next;
}

// The bytes go straight to the attachment's file; a part whose reading
// fails is released with its file. The part is described once read: a
// uuencoded block knows its scheme only from its first data line.
std::unique_ptr<TIdMessageDecoder> ReadAttachmentPart(TIdMessage& msg, TIdMessageDecoder& reader, bool& messageEnd) {
    auto attachment = std::make_unique<TIdAttachment>();
    auto next = reader.ReadBody(attachment->CreateStorage(), messageEnd);
    attachment->FinishStorage();
    reader.DescribePart(*attachment);
    msg.MessageParts.push_back(std::move(attachment));
    return next;
}

// Body lines outside all parts, and the parts that boundary and "begin" lines start.
void ReadMultipartOrPlain(TIdMessage& msg, TIdResponseLines& lines) {
    const TIdCharsetConverter converter = ResolveCharset(msg.CharSet);
    bool messageEnd = false;
    QByteArray line;
    while (!messageEnd && lines.ReadLine(line, TIdResponseLines::LineMode::Text)) {
        std::unique_ptr<TIdMessageDecoder> reader = CheckForStart(msg, lines, line);
        if (!reader) {
            msg.Body.append(converter.Convert(line).value_or(QString()));
            continue;
        }
        RemoveTrailingEmptyLine(msg.Body);
        while (reader) {
            reader->ReadHeader();
            switch (reader->PartType) {
            case mcptText:
                reader = ReadTextPart(msg, *reader, messageEnd);
                break;
            case mcptAttachment:
                reader = ReadAttachmentPart(msg, *reader, messageEnd);
                break;
            case mcptIgnore:
                reader.reset();
                break;
            case mcptEOF:
                reader.reset();
                messageEnd = true;
                break;
            }
        }
    }
    RemoveTrailingEmptyLine(msg.Body);
}

void ReadSinglePart(TIdMessage& msg, TIdResponseLines& lines, bool encodingUnknown) {
    msg.IsMsgSinglePartMime = true;
    auto reader = TIdMessageDecoderMIME::ForEncodedBody(msg, lines);
    reader->ReadHeader();
    bool messageEnd = false;
    std::unique_ptr<TIdMessageDecoder> next;  // a part after this one is not read
    if (reader->PartType == mcptText && !encodingUnknown)
        msg.Body = BytesToLines(ReadPartBytes(*reader, next, messageEnd), msg.CharSet);
    else
        next = ReadAttachmentPart(msg, *reader, messageEnd);
    // A boundary line may have stopped the part early: what follows up to the
    // end marker is dropped, so the next reply is never read from it.
    QByteArray rest;
    while (!messageEnd && lines.ReadLine(rest, TIdResponseLines::LineMode::Binary)) {
    }
}
}  // namespace

void ReadMessageBody(TIdMessage& msg, TIdResponseLines& lines) {
    const QString encoding = EffectiveEncoding(msg);
    const bool unknown = !encoding.isEmpty() && !IsOneOf(encoding, {"7bit", "quoted-printable", "base64", "8bit", "binary"});
    const bool multipart = !unknown && msg.Encoding == meMIME && !msg.MIMEBoundary.IsEmpty();
    const bool plain = msg.Encoding == mePlainText && !IsOneOf(msg.ContentTransferEncoding, {"base64", "quoted-printable"});
    if (multipart || plain)
        ReadMultipartOrPlain(msg, lines);
    else
        ReadSinglePart(msg, lines, unknown);
}
