#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;
class QTemporaryFile;

// One part of a message body: a text part or an attachment part.
class MessagePart {
public:
    virtual ~MessagePart() = default;

    QString contentType;
    QString charset;
    QString contentTransfer;
    QString contentDisposition;
    QString contentId;
    QString contentLocation;
    QString contentDescription;
    QStringList extraHeaders;
    QString fileName;
    int parentPart = -1;
};

class TextPart : public MessagePart {
public:
    QStringList body;
};

// An attachment's decoded bytes live in a temporary file of their own
// (owner-only, unique name in the temporary folder), written as they are
// decoded and deleted when the part is released.
class AttachmentPart : public MessagePart {
public:
    AttachmentPart();
    ~AttachmentPart() override;

    // Creates the file and opens it for writing; throws FileCreateError.
    QIODevice& createStorage();
    // Closes the file; marks the part blocked when the file is gone already.
    void finishStorage();
    // The file's full name; empty before createStorage.
    QString storedPathName() const;

    bool blocked = false;

private:
    std::unique_ptr<QTemporaryFile> file_;
};

using MessageParts = std::vector<std::unique_ptr<MessagePart>>;

// The stack of active multipart boundaries; each remembers the index in
// parts of the part that opened it (-1 for the message itself).
struct BoundaryEntry {
    QString boundary;
    int partIndex = -1;
};

class BoundaryStack {
public:
    void push(const QString& boundary, int partIndex) { entries_.append({boundary, partIndex}); }
    void pop() {
        if (!entries_.isEmpty()) entries_.removeLast();
    }
    void clear() { entries_.clear(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    int count() const { return int(entries_.size()); }
    // The current boundary; empty when the stack is empty.
    QString boundary() const { return entries_.isEmpty() ? QString() : entries_.last().boundary; }
    int parentPart() const { return entries_.isEmpty() ? -1 : entries_.last().partIndex; }

private:
    QList<BoundaryEntry> entries_;
};
