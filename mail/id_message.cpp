/*
 * Fills and resets the message record: ClearHeader and ClearBody return each half to its starting
 * state, From makes sure a first sender entry exists, and ProcessHeaders turns the raw lines in
 * Headers into the typed header fields. ProcessHeaders reads only Headers, so the header lines
 * must be loaded before it is called.
 */
#include "mail/id_message.h"

#include "mail/address_parser.h"
#include "mail/date_parser.h"
#include "mail/header_values.h"

void TIdMessage::ClearHeader() {
    Headers.clear();
    Date = EmptyDate();
    Subject.clear();
    FromList.clear();
    MsgId.clear();
    ContentType.clear();
    CharSet.clear();
    ContentTransferEncoding.clear();
    ContentDisposition.clear();
    Encoding = meDefault;
    MIMEBoundary.Clear();
    IsMsgSinglePartMime = false;
}

void TIdMessage::ClearBody() {
    Body.clear();
    MessageParts.clear();
}

TIdEMailAddressItem& TIdMessage::From() {
    if (FromList.isEmpty()) FromList.append(TIdEMailAddressItem{});
    return FromList.first();
}

void TIdMessage::ProcessHeaders() {
    ContentType = LookupHeader(Headers, "Content-Type");
    // A message without Content-Type is taken as us-ascii plain text. Otherwise the charset
    // parameter moves out of ContentType into CharSet, and a text type that names no charset still
    // gets us-ascii.
    if (ContentType.isEmpty()) {
        ContentType = "text/plain";
        CharSet = "us-ascii";
    } else {
        CharSet = HeaderParamValue(ContentType, "charset");
        ContentType = RemoveHeaderParam(ContentType, "charset");
        if (CharSet.isEmpty() && IsMediaType(ContentType, "text")) CharSet = "us-ascii";
    }
    ContentTransferEncoding = LookupHeader(Headers, "Content-Transfer-Encoding");
    ContentDisposition = LookupHeader(Headers, "Content-Disposition");

    Subject = DecodeHeaderWords(LookupHeader(Headers, "Subject"));
    ParseAddressList(LookupHeader(Headers, "From"), FromList);
    for (TIdEMailAddressItem& item : FromList) item.Name = UnquoteName(DecodeHeaderWords(item.Name));
    MsgId = BracketMessageId(LookupHeader(Headers, "Message-Id"));
    Date = MailDateToLocal(LookupHeader(Headers, "Date"));

    // The boundary is taken after the charset was removed, so ContentType ends up carrying neither
    // parameter.
    const QString boundary = HeaderParamValue(ContentType, "boundary");
    ContentType = RemoveHeaderParam(ContentType, "boundary");
    if (!boundary.isEmpty()) MIMEBoundary.Push(boundary, -1);

    // Any MIME-Version header, whatever its value, marks the message as MIME.
    Encoding = LookupHeader(Headers, "MIME-Version").isEmpty() ? mePlainText : meMIME;
}
