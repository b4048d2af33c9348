#pragma once

#include "mail/id_exception.h"
#include "mail/id_message.h"
#include "mail/response_lines.h"

#include <memory>
#include <optional>

class QIODevice;

// 7bit, 8bit and binary: transfer encodings that leave the bytes as they are.
bool IsIdentityEncoding(const QString& encoding);

enum TIdMessageCoderPartType { mcptText, mcptAttachment, mcptIgnore, mcptEOF };

// A uuencoded block whose first data line fits neither scheme.
class EIdMessageDecoderError : public EIdException {
public:
    using EIdException::EIdException;
};

// Reads one part of a message body from the response lines.
class TIdMessageDecoder {
public:
    TIdMessageDecoder(TIdMessage& msg, TIdResponseLines& lines) : msg_(msg), lines_(lines) {}
    virtual ~TIdMessageDecoder() = default;

    // Reads the part's header, if it has one of its own, and sets PartType and FileName.
    virtual void ReadHeader() = 0;
    // Writes the part's decoded bytes to `out` and gives the reader of the
    // part that follows, or none. Sets `messageEnd` when the end marker was read.
    virtual std::unique_ptr<TIdMessageDecoder> ReadBody(QIODevice& out, bool& messageEnd) = 0;
    // Sets what a part records of its header.
    virtual void DescribePart(TIdMessagePart& part) const = 0;

    TIdMessageCoderPartType PartType = mcptText;
    QString FileName;

protected:
    TIdMessage& msg_;
    TIdResponseLines& lines_;
};

// The reader of a MIME part: from the line after its boundary up to the next
// boundary line, or of the message's own body when that body is encoded.
class TIdMessageDecoderMIME : public TIdMessageDecoder {
public:
    // A reader of the part whose header follows, bounded by the current boundary.
    TIdMessageDecoderMIME(TIdMessage& msg, TIdResponseLines& lines);
    // A reader of the message's own encoded body, whose first line has been read already.
    static std::unique_ptr<TIdMessageDecoderMIME> ForEncodedBody(TIdMessage& msg, TIdResponseLines& lines,
                                                                  std::optional<QByteArray> firstLine = {});
    // The mark left by a closing boundary line: nothing to read.
    static std::unique_ptr<TIdMessageDecoderMIME> Ignored(TIdMessage& msg, TIdResponseLines& lines);

    void ReadHeader() override;
    std::unique_ptr<TIdMessageDecoder> ReadBody(QIODevice& out, bool& messageEnd) override;
    void DescribePart(TIdMessagePart& part) const override;

    bool BodyEncoded = false;

private:
    struct HeaderEntry {
        QString text;  // "name=value", or the line as written when it has no colon
        bool named = false;
    };
    void AddHeaderLine(const QString& line);
    QString Header(QStringView name) const;
    QString ContentTypeValue() const;
    QString TransferEncodingValue() const;
    void Classify(const QString& contentType, const QString& disposition);

    QString boundary_;
    int parentPart_ = -1;
    QList<HeaderEntry> headers_;
    std::optional<QByteArray> firstLine_;
};

// The reader of a uuencoded or xxencoded block in a plain body, from its
// "begin" line to its "end" line; always an attachment.
class TIdMessageDecoderUUE : public TIdMessageDecoder {
public:
    TIdMessageDecoderUUE(TIdMessage& msg, TIdResponseLines& lines, const QString& fileName);

    void ReadHeader() override {}
    std::unique_ptr<TIdMessageDecoder> ReadBody(QIODevice& out, bool& messageEnd) override;
    void DescribePart(TIdMessagePart& part) const override;

private:
    QString scheme_ = QStringLiteral("UUE");
    int parentPart_ = -1;
};

// The reader of the part that `line` (a body line outside any part) starts:
// a boundary line, the first line of an encoded body, a "begin" line; none
// for an ordinary line. A closing boundary line pops the boundary stack.
std::unique_ptr<TIdMessageDecoder> CheckForStart(TIdMessage& msg, TIdResponseLines& lines, const QByteArray& line);
