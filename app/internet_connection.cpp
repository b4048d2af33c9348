#include "app/internet_connection.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {
bool hasNetworkInterface() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack) &&
            !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}
}  // namespace

bool PlatformInternetConnection::connected() {
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
    return hasNetworkInterface();
}
