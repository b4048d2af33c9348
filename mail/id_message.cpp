#include "mail/id_message.h"

namespace {
// The empty date: day 0 of the date-time scale.
const QDateTime EmptyDate(QDate(1899, 12, 30), QTime(0, 0));
}  // namespace

void TIdMessage::ClearHeader() {
    Headers.clear();
    Date = EmptyDate;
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
