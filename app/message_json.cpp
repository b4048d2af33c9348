#include "app/message_json.h"

#include "mail/eml_str_utils.h"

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

}  // namespace

QJsonObject MessageJson(const TIdMessage& msg) {
    QJsonObject json;
    AddHeaderFields(json, msg);
    return json;
}
