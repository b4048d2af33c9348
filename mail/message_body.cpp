#include "mail/message_body.h"

#include "mail/charsets.h"
#include "mail/header_values.h"
#include "mail/message_decoders.h"
#include "mail/text_line_collector.h"
#include "mail/text_rules.h"
#include "mail/undeclared_text.h"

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

// The lines of one body, counted as they are read (each with its CR LF).
class CountedResponseLines : public ResponseLines {
public:
    CountedResponseLines(ResponseLines& lines, qint64 limit) : lines_(lines), left_(limit) {}

    bool readLine(QByteArray& line, LineMode mode) override {
        if (!lines_.readLine(line, mode)) return false;
        left_ -= line.size() + 2;
        if (left_ < 0) throw MessageTooLongError();
        return true;
    }

private:
    ResponseLines& lines_;
    qint64 left_;
};

void removeTrailingEmptyLine(QStringList& lines) {
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
}

// One body being read, with what it may still keep.
class BodyReading {
public:
    BodyReading(MailMessage& msg, ResponseLines& lines, const BodyLimits& limits)
        : msg_(msg), lines_(lines), limits_(limits), budget_(limits.textCharacters) {}

    void readMultipartOrPlain();
    void readSinglePart();

private:
    std::unique_ptr<PartDecoder> readPart(PartDecoder& reader);
    std::unique_ptr<PartDecoder> readTextPart(PartDecoder& reader);
    std::unique_ptr<PartDecoder> readAttachmentPart(PartDecoder& reader);
    void addBodyLine(const CharsetConverter& converter, const QByteArray& line);
    // Marks the message truncated when something was left out, and reads the rest of the response.
    void finish();

    MailMessage& msg_;
    ResponseLines& lines_;
    const BodyLimits& limits_;
    TextBudget budget_;
    bool partsFull_ = false;
    bool messageEnd_ = false;
};

std::unique_ptr<PartDecoder> BodyReading::readPart(PartDecoder& reader) {
    if (qsizetype(msg_.parts.size()) >= limits_.parts) {
        partsFull_ = true;
        return nullptr;
    }
    return reader.partType == PartType::Text ? readTextPart(reader) : readAttachmentPart(reader);
}

// The text becomes lines as it arrives; its bytes are never held whole.
std::unique_ptr<PartDecoder> BodyReading::readTextPart(PartDecoder& reader) {
    auto text = std::make_unique<TextPart>();
    reader.describePart(*text);
    TextLineCollector collector(resolveTextCharset(text->charset), budget_);
    auto next = reader.readBody(collector, messageEnd_);
    text->body = collector.finish();
    removeTrailingEmptyLine(text->body);
    msg_.parts.push_back(std::move(text));
    return next;
}

// The bytes go straight to the attachment's file; a part whose reading
// fails is released with its file. The part is described once read: a
// uuencoded block knows its scheme only from its first data line.
std::unique_ptr<PartDecoder> BodyReading::readAttachmentPart(PartDecoder& reader) {
    auto attachment = std::make_unique<AttachmentPart>();
    auto next = reader.readBody(attachment->createStorage(), messageEnd_);
    attachment->finishStorage();
    reader.describePart(*attachment);
    msg_.parts.push_back(std::move(attachment));
    return next;
}

void BodyReading::addBodyLine(const CharsetConverter& converter, const QByteArray& line) {
    QString text = converter.convert(line).value_or(QString());
    if (budget_.take(text.size() + 1)) msg_.body.append(std::move(text));
}

// Body lines outside all parts, and the parts that boundary and "begin" lines start.
void BodyReading::readMultipartOrPlain() {
    const CharsetConverter converter = resolveTextCharset(msg_.charset);
    const auto full = [&] { return budget_.cut() || partsFull_; };
    QByteArray line;
    while (!messageEnd_ && !full()) {
        if (!lines_.readLine(line, ResponseLines::LineMode::Text)) {
            messageEnd_ = true;
            break;
        }
        std::unique_ptr<PartDecoder> reader = decoderForLine(msg_, lines_, line);
        if (!reader) {
            addBodyLine(converter, line);
            continue;
        }
        removeTrailingEmptyLine(msg_.body);
        while (reader && !full()) {
            reader->readHeader();
            switch (reader->partType) {
            case PartType::Text:
            case PartType::Attachment: reader = readPart(*reader); break;
            case PartType::Ignore: reader.reset(); break;
            case PartType::EndOfMessage:
                reader.reset();
                messageEnd_ = true;
                break;
            }
        }
    }
    removeTrailingEmptyLine(msg_.body);
    finish();
}

void BodyReading::readSinglePart() {
    msg_.isSinglePartMime = true;
    auto reader = MimePartDecoder::forEncodedBody(msg_, lines_);
    reader->readHeader();
    // A part after this one is not read.
    if (reader->partType == PartType::Text) {
        TextLineCollector collector(resolveTextCharset(msg_.charset), budget_);
        reader->readBody(collector, messageEnd_);
        msg_.body = collector.finish();
    } else {
        readAttachmentPart(*reader);
    }
    finish();
}

void BodyReading::finish() {
    msg_.truncated = budget_.cut() || partsFull_;
    // A boundary line may have stopped a part early, or a limit the reading:
    // what follows up to the end marker is dropped, so the next reply is never read from it.
    QByteArray rest;
    while (!messageEnd_ && lines_.readLine(rest, ResponseLines::LineMode::Binary)) {
    }
}
}  // namespace

void readMessageBody(MailMessage& msg, ResponseLines& lines, const BodyLimits& limits) {
    const QString encoding = effectiveEncoding(msg);
    const bool unknown = !encoding.isEmpty() && !isOneOf(encoding, {"7bit", "quoted-printable", "base64", "8bit", "binary"});
    const bool multipart = !unknown && msg.encoding == MessageEncoding::Mime && !msg.boundaries.isEmpty();
    const bool plain = msg.encoding == MessageEncoding::PlainText && !isOneOf(msg.contentTransferEncoding, {"base64", "quoted-printable"});
    CountedResponseLines counted(lines, limits.responseBytes);
    BodyReading reading(msg, counted, limits);
    if (multipart || plain)
        reading.readMultipartOrPlain();
    else
        reading.readSinglePart();
}

void readMessage(MailMessage& msg, ResponseLines& lines) {
    msg.clear();
    QByteArray line;
    while (lines.readLine(line, ResponseLines::LineMode::Text)) {
        if (line.isEmpty()) {
            msg.parseHeaders();
            readMessageBody(msg, lines);
            return;
        }
        msg.headers.append(undeclaredText(line));
    }
    msg.parseHeaders();
}
