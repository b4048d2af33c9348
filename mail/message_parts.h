#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QIODevice;
class QTemporaryFile;

// One part of a message body: a text part or an attachment part.
class TIdMessagePart {
public:
    virtual ~TIdMessagePart() = default;

    QString ContentType;
    QString CharSet;
    QString ContentTransfer;
    QString ContentDisposition;
    QString ContentID;
    QString ContentLocation;
    QString ContentDescription;
    QStringList ExtraHeaders;
    QString FileName;
    int ParentPart = -1;
};

class TIdText : public TIdMessagePart {
public:
    QStringList Body;
};

// An attachment's decoded bytes live in a temporary file of their own
// (owner-only, unique name in the temporary folder), written as they are
// decoded and deleted when the part is released.
class TIdAttachment : public TIdMessagePart {
public:
    TIdAttachment();
    ~TIdAttachment() override;

    // Creates the file and opens it for writing; throws EFCreateError.
    QIODevice& CreateStorage();
    // Closes the file; marks the part blocked when the file is gone already.
    void FinishStorage();
    // The file's full name; empty before CreateStorage.
    QString StoredPathName() const;

    bool AttachmentBlocked = false;

private:
    std::unique_ptr<QTemporaryFile> file_;
};

// The platform's file layer failed to create a file.
class EFCreateError : public std::runtime_error {
public:
    explicit EFCreateError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

using TIdMessageParts = std::vector<std::unique_ptr<TIdMessagePart>>;

// The stack of active multipart boundaries; each remembers the index in
// MessageParts of the part that opened it (-1 for the message itself).
struct TIdMIMEBoundaryEntry {
    QString Boundary;
    int PartIndex = -1;
};

class TIdMIMEBoundary {
public:
    void Push(const QString& boundary, int partIndex) { entries_.append({boundary, partIndex}); }
    void Pop() {
        if (!entries_.isEmpty()) entries_.removeLast();
    }
    void Clear() { entries_.clear(); }
    bool IsEmpty() const { return entries_.isEmpty(); }
    int Count() const { return int(entries_.size()); }
    // The current boundary; empty when the stack is empty.
    QString Boundary() const { return entries_.isEmpty() ? QString() : entries_.last().Boundary; }
    int ParentPart() const { return entries_.isEmpty() ? -1 : entries_.last().PartIndex; }

private:
    QList<TIdMIMEBoundaryEntry> entries_;
};
