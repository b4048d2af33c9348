#pragma once

#include <QList>
#include <QString>

// One entry of an address header: the display name and the address as written.
struct TIdEMailAddressItem {
    QString Name;
    QString Address;
};

using TIdEMailAddressList = QList<TIdEMailAddressItem>;
