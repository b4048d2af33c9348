#include "app/message_json.h"

#include "mail/eml_str_utils.h"
#include "mail/reader_text.h"

#include <QJsonArray>

namespace {

void AddHeaderFields(QJsonObject& json, const TIdMessage& msg) {
    // Read without From(), which would add an empty entry to the list shown below.
    const TIdEMailAddressItem from = msg.FromList.value(0);
    const QString displayFrom = DecodeMailText(from.Name);
    QJsonArray fromList;
    for (const TIdEMailAddressItem& item : msg.FromList)
        fromList.append(QJsonObject{{"name", item.Name}, {"address", item.Address}});

    json["date"] = msg.Date.toString("yyyy-MM-ddTHH:mm:ss.zzz");
    json["subject"] = msg.Subject;
    json["displaySubject"] = DecodeMailText(msg.Subject);
    json["fromName"] = from.Name;
    json["fromAddress"] = from.Address;
    json["displayFrom"] = displayFrom.isEmpty() ? from.Address : displayFrom;
    json["messageId"] = msg.MsgId;
    json["contentType"] = msg.ContentType;
    json["charset"] = msg.CharSet;
    json["contentTransferEncoding"] = msg.ContentTransferEncoding;
    json["contentDisposition"] = msg.ContentDisposition;
    json["encoding"] = msg.Encoding == meMIME ? "mime" : "plain";
    json["from"] = fromList;
}

QJsonObject PartJson(const TIdMessagePart& part) {
    const auto* text = dynamic_cast<const TIdText*>(&part);
    QJsonObject json{{"kind", text ? "text" : "attachment"},
                     {"contentType", part.ContentType},
                     {"charset", part.CharSet},
                     {"fileName", part.FileName},
                     {"contentTransfer", part.ContentTransfer},
                     {"parentPart", part.ParentPart}};
    if (text) json["lines"] = QJsonArray::fromStringList(text->Body);
    return json;
}

void AddBodyFields(QJsonObject& json, const TIdMessage& msg) {
    QJsonArray parts;
    for (const auto& part : msg.MessageParts) parts.append(PartJson(*part));
    json["parts"] = parts;
    json["body"] = QJsonArray::fromStringList(msg.Body);
    json["text"] = QJsonArray::fromStringList(ReaderText(msg));
    json["singlePart"] = msg.IsMsgSinglePartMime;
}

}  // namespace

QJsonObject MessageJson(const TIdMessage& msg) {
    QJsonObject json;
    AddHeaderFields(json, msg);
    AddBodyFields(json, msg);
    return json;
}
