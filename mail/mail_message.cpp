/*
 * Resets and fills the header half of a MailMessage. clearHeader and clearBody each return one
 * half to its empty state. parseHeaders derives the typed fields from the raw lines already in
 * headers, so those lines must be collected before it runs.
 */
#include "mail/mail_message.h"

#include "mail/address_parser.h"
#include "mail/date_parser.h"
#include "mail/header_values.h"

void MailMessage::clearHeader() {
    headers.clear();
    date = emptyDate();
    subject.clear();
    fromList.clear();
    messageId.clear();
    contentType.clear();
    charset.clear();
    contentTransferEncoding.clear();
    contentDisposition.clear();
    encoding = MessageEncoding::Default;
    boundaries.clear();
    isSinglePartMime = false;
}

void MailMessage::clearBody() {
    body.clear();
    parts.clear();
    truncated = false;
}

EmailAddress& MailMessage::from() {
    if (fromList.isEmpty()) fromList.append(EmailAddress{});
    return fromList.first();
}

void MailMessage::parseHeaders() {
    contentType = withTextSubtype(headerValue(headers, "Content-Type"));
    if (contentType.isEmpty()) {
        contentType = "text/plain";
        charset = "us-ascii";
    } else {
        // The charset is read before its parameter is removed from contentType, so these two lines
        // cannot swap; a text type without one falls back to us-ascii.
        charset = headerParamValue(contentType, "charset");
        contentType = removeHeaderParam(contentType, "charset");
        if (charset.isEmpty() && isMediaType(contentType, "text")) charset = "us-ascii";
    }
    contentTransferEncoding = headerValue(headers, "Content-Transfer-Encoding");
    contentDisposition = headerValue(headers, "Content-Disposition");

    subject = decodeHeaderWords(headerValue(headers, "Subject"));
    parseAddressList(headerValue(headers, "From"), fromList);
    for (EmailAddress& item : fromList) item.name = unquoteName(decodeHeaderWords(item.name));
    messageId = bracketMessageId(headerValue(headers, "Message-Id"));
    date = mailDateToLocal(headerValue(headers, "Date"));

    // The boundary is likewise read before removal; the outermost level is pushed with parent
    // index -1 and a flag for multipart/digest.
    const QString boundary = headerParamValue(contentType, "boundary");
    contentType = removeHeaderParam(contentType, "boundary");
    if (!boundary.isEmpty()) boundaries.push(boundary, -1, isMediaType(contentType, "multipart/digest"));

    // Any nonempty MIME-Version value marks the message Mime; without the header it is PlainText.
    encoding = headerValue(headers, "MIME-Version").isEmpty() ? MessageEncoding::PlainText : MessageEncoding::Mime;
}
