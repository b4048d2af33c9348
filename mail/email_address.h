#pragma once

#include <QList>
#include <QString>

// One entry of an address header: the display name and the address as written.
struct EmailAddress {
    QString name;
    QString address;
};

using EmailAddressList = QList<EmailAddress>;
