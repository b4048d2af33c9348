#pragma once

#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/response_lines.h"

#include <memory>
#include <optional>

class QIODevice;

// 7bit, 8bit and binary: transfer encodings that leave the bytes as they are.
bool isIdentityEncoding(const QString& encoding);

enum class PartType { Text, Attachment, Ignore, EndOfMessage };

// A uuencoded block whose first data line fits neither scheme.
class PartDecodeError : public NetworkError {
public:
    using NetworkError::NetworkError;
};

// Reads one part of a message body from the response lines.
class PartDecoder {
public:
    PartDecoder(MailMessage& msg, ResponseLines& lines) : msg_(msg), lines_(lines) {}
    virtual ~PartDecoder() = default;

    // Reads the part's header, if it has one of its own, and sets partType and fileName.
    virtual void readHeader() = 0;
    // Writes the part's decoded bytes to `out` and gives the reader of the
    // part that follows, or none. Sets `messageEnd` when the end marker was read.
    virtual std::unique_ptr<PartDecoder> readBody(QIODevice& out, bool& messageEnd) = 0;
    // Sets what a part records of its header.
    virtual void describePart(MessagePart& part) const = 0;

    PartType partType = PartType::Text;
    QString fileName;

protected:
    MailMessage& msg_;
    ResponseLines& lines_;
};

// The reader of a MIME part: from the line after its boundary up to the next
// boundary line, or of the message's own body when that body is encoded.
class MimePartDecoder : public PartDecoder {
public:
    // A reader of the part whose header follows, bounded by the current boundary.
    MimePartDecoder(MailMessage& msg, ResponseLines& lines);
    // A reader of the message's own encoded body, whose first line has been read already.
    static std::unique_ptr<MimePartDecoder> forEncodedBody(MailMessage& msg, ResponseLines& lines,
                                                                  std::optional<QByteArray> firstLine = {});
    // The mark left by a closing boundary line: nothing to read.
    static std::unique_ptr<MimePartDecoder> ignored(MailMessage& msg, ResponseLines& lines);

    void readHeader() override;
    std::unique_ptr<PartDecoder> readBody(QIODevice& out, bool& messageEnd) override;
    void describePart(MessagePart& part) const override;

    bool bodyEncoded = false;

private:
    struct HeaderEntry {
        QString text;  // "name=value", or the line as written when it has no colon
        bool named = false;
    };
    void addHeaderLine(const QString& line);
    QString header(QStringView name) const;
    QString contentTypeValue() const;
    QString transferEncodingValue() const;
    void classify(const QString& contentType, const QString& disposition);

    QString boundary_;
    int parentPart_ = -1;
    bool inDigest_ = false;
    QList<HeaderEntry> headers_;
    std::optional<QByteArray> firstLine_;
};

// The reader of a uuencoded or xxencoded block in a plain body, from its
// "begin" line to its "end" line; always an attachment.
class UuPartDecoder : public PartDecoder {
public:
    UuPartDecoder(MailMessage& msg, ResponseLines& lines, const QString& name);

    void readHeader() override {}
    std::unique_ptr<PartDecoder> readBody(QIODevice& out, bool& messageEnd) override;
    void describePart(MessagePart& part) const override;

private:
    QString scheme_ = QStringLiteral("UUE");
    int parentPart_ = -1;
};

// The reader of the part that `line` (a body line outside any part) starts:
// a boundary line, the first line of an encoded body, a "begin" line; none
// for an ordinary line. A closing boundary line pops the boundary stack.
std::unique_ptr<PartDecoder> decoderForLine(MailMessage& msg, ResponseLines& lines, const QByteArray& line);
