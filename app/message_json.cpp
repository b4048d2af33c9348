/*
 * Builds the JSON record of a parsed message in two halves, header fields and then body fields,
 * written into one object. Raw header values are kept beside their decoded display forms, and each
 * part becomes an object whose kind decides whether it carries text lines or a byte size.
 */
#include "app/message_json.h"

#include "mail/mail_text.h"
#include "reader/message_lines.h"

#include <QJsonArray>

namespace {

void addHeaderFields(QJsonObject& json, const MailMessage& msg) {
    // Read without from(), which would add an empty entry to the list shown below.
    const EmailAddress from = msg.fromList.value(0);
    const QString displayFrom = decodeMailText(from.name);
    QJsonArray fromList;
    for (const EmailAddress& item : msg.fromList)
        fromList.append(QJsonObject{{"name", item.name}, {"address", item.address}});

    json["date"] = msg.date.toString("yyyy-MM-ddTHH:mm:ss.zzz");
    json["subject"] = msg.subject;
    json["displaySubject"] = decodeMailText(msg.subject);
    json["fromName"] = from.name;
    json["fromAddress"] = from.address;
    // A sender with no display name shows its bare address instead.
    json["displayFrom"] = displayFrom.isEmpty() ? from.address : displayFrom;
    json["messageId"] = msg.messageId;
    json["contentType"] = msg.contentType;
    json["charset"] = msg.charset;
    json["contentTransferEncoding"] = msg.contentTransferEncoding;
    json["contentDisposition"] = msg.contentDisposition;
    // Any encoding other than Mime is reported as plain.
    json["encoding"] = msg.encoding == MessageEncoding::Mime ? "mime" : "plain";
    json["from"] = fromList;
}

QJsonObject partJson(const MessagePart& part) {
    // Any part that is not a TextPart is taken for an AttachmentPart, and its size takes the place
    // of the lines.
    const auto* text = dynamic_cast<const TextPart*>(&part);
    QJsonObject json{{"kind", text ? "text" : "attachment"},
                     {"contentType", part.contentType},
                     {"charset", part.charset},
                     {"fileName", part.fileName},
                     {"contentTransfer", part.contentTransfer},
                     {"parentPart", part.parentPart}};
    if (text)
        json["lines"] = QJsonArray::fromStringList(text->body);
    else
        json["size"] = dynamic_cast<const AttachmentPart&>(part).size;
    return json;
}

void addBodyFields(QJsonObject& json, const MailMessage& msg, const LanguageCatalogue& catalogue) {
    QJsonArray parts;
    for (const auto& part : msg.parts) parts.append(partJson(*part));
    json["parts"] = parts;
    json["body"] = QJsonArray::fromStringList(msg.body);
    // body keeps the message's own lines, while text is what the reader would show, so the two may
    // differ for the same message.
    json["text"] = QJsonArray::fromStringList(messageLines(msg, catalogue));
    json["singlePart"] = msg.isSinglePartMime;
    json["truncated"] = msg.truncated;
}

}  // namespace

QJsonObject messageJson(const MailMessage& msg, const LanguageCatalogue& catalogue) {
    QJsonObject json;
    addHeaderFields(json, msg);
    addBodyFields(json, msg, catalogue);
    return json;
}
