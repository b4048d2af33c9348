#pragma once

#include "mail/email_address.h"
#include "mail/message_parts.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

enum TIdMessageEncoding { meDefault, meMIME, mePlainText };

// The message object: the header record that header processing fills from
// `Headers`, and the body half that body extraction fills from a RETR response.
class TIdMessage {
public:
    TIdMessage() { Clear(); }

    void Clear() {
        ClearHeader();
        ClearBody();
    }
    void ClearHeader();
    void ClearBody();

    // Sets the header fields from `Headers`.
    void ProcessHeaders();

    // The first entry of FromList; reading it from an empty list first appends an empty entry.
    TIdEMailAddressItem& From();

    QStringList Headers;
    QDateTime Date;
    QString Subject;
    TIdEMailAddressList FromList;
    QString MsgId;
    QString ContentType;
    QString CharSet;
    QString ContentTransferEncoding;
    QString ContentDisposition;
    TIdMessageEncoding Encoding = meDefault;
    TIdMIMEBoundary MIMEBoundary;
    bool IsMsgSinglePartMime = false;
    bool NoDecode = false;

    QStringList Body;
    TIdMessageParts MessageParts;
};
