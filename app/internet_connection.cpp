#include "app/internet_connection.h"

#include "mail/socket_address.h"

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
    // A monitor that sees no default route says "disconnected" although the
    // LAN answers: its word counts only when no interface could reach a server.
    // So the interfaces are asked first; the monitor, which costs a D-Bus
    // connection and its thread, only when none is up. Without a monitor the
    // interfaces decide alone.
    if (hasNetworkInterface()) return true;
    return QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability) &&
           QNetworkInformation::instance()->reachability() != QNetworkInformation::Reachability::Disconnected;
}

bool isLoopbackHost(const QString& server) {
    const QString host = server.trimmed();
    const auto address = SocketAddress::fromLiteral(host, 0);
    return (address && address->isLoopback()) || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive);
}
