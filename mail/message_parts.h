#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>

class QFile;
class QIODevice;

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
// (owner-only, a unique name in the temporary folder that carries the
// program's process id), written as they are decoded, closed once written
// and deleted when the part is released.
class AttachmentPart : public MessagePart {
public:
    AttachmentPart();
    ~AttachmentPart() override;

    // Creates the file and opens it for writing; throws FileCreateError.
    QIODevice& createStorage();
    // Closes the file and records its size; marks the part blocked when the file is gone already.
    void finishStorage();
    // The file's full name; empty before createStorage.
    QString storedPathName() const { return path_; }

    bool blocked = false;
    qint64 size = 0;  // decoded bytes

private:
    QString path_;
    std::unique_ptr<QFile> file_;
};

// Deletes the attachment files that a program killed before it could delete
// them left in the temporary folder: only files of this user, named as this
// program names them, whose process no longer runs.
void removeLeftAttachmentFiles();

using MessageParts = std::vector<std::unique_ptr<MessagePart>>;

// The stack of active multipart boundaries; each remembers the index in
// parts of the part that opened it (-1 for the message itself) and whether
// that part is a digest, whose parts are messages unless they say otherwise.
struct BoundaryEntry {
    QString boundary;
    int partIndex = -1;
    bool digest = false;
};

class BoundaryStack {
public:
    void push(const QString& boundary, int partIndex, bool digest) { entries_.append({boundary, partIndex, digest}); }
    // Removes the current boundary and `count - 1` more around it, if there are so many.
    void pop(int count = 1) { entries_.resize(std::max<qsizetype>(0, entries_.size() - count)); }
    void clear() { entries_.clear(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    int count() const { return int(entries_.size()); }
    // The current boundary; empty when the stack is empty.
    QString boundary() const { return entries_.isEmpty() ? QString() : entries_.last().boundary; }
    int parentPart() const { return entries_.isEmpty() ? -1 : entries_.last().partIndex; }
    bool inDigest() const { return !entries_.isEmpty() && entries_.last().digest; }
    // The boundary `depth` steps out from the current one (0 is the current one).
    const QString& boundaryAt(int depth) const { return entries_[entries_.size() - 1 - depth].boundary; }

private:
    QList<BoundaryEntry> entries_;
};
