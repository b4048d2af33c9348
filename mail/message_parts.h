#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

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

class TIdAttachment : public TIdMessagePart {};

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
