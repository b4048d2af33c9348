#pragma once

#include "mail/email_address.h"
#include "mail/message_parts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

enum class MessageEncoding { Default, Mime, PlainText };

// The message object: the header record that header processing fills from
// `headers`, and the body half that body extraction fills from a RETR response.
class MailMessage {
public:
    MailMessage() { clear(); }

    void clear() {
        clearHeader();
        clearBody();
    }
    void clearHeader();
    void clearBody();

    // Sets the header fields from `headers`.
    void parseHeaders();

    // The first entry of fromList; reading it from an empty list first appends an empty entry.
    EmailAddress& from();

    QStringList headers;
    QDateTime date;
    QString subject;
    EmailAddressList fromList;
    QString messageId;
    QString contentType;
    QString charset;
    QString contentTransferEncoding;
    QString contentDisposition;
    MessageEncoding encoding = MessageEncoding::Default;
    BoundaryStack boundaries;
    bool isSinglePartMime = false;
    bool noDecode = false;

    QStringList body;
    MessageParts parts;
    // The message was longer than what is kept of it: the rest of its response was read and dropped.
    bool truncated = false;
};
