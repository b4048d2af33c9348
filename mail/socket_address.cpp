/*
 * Keeps one IPv4 or IPv6 address with its port in a sockaddr_storage and its real length, ready
 * for the socket calls. fromLiteral is the only parser and takes numeric literals only;
 * isAddressLiteral reuses it as a test. Every accessor reads the storage by its family and treats
 * anything that is not IPv6 as IPv4.
 */
#include "mail/socket_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length)
    : length_(std::min<socklen_t>(length, sizeof storage_)) {
    std::memcpy(&storage_, address, length_);
}

std::optional<SocketAddress> SocketAddress::fromLiteral(const QString& host, quint16 port) {
    const QByteArray text = host.toLatin1();
    if (text.contains('\0')) return std::nullopt;
    if (host.contains(u':')) {
        // Brackets are stripped only as a pair: "[::1]" gives "::1", while "[::1" keeps its
        // bracket and is refused below.
        const QByteArray bare = text.startsWith('[') && text.endsWith(']') ? text.mid(1, text.size() - 2) : text;
        // getaddrinfo rather than inet_pton: it also takes the zone of a link-local address.
        addrinfo hints{};
        hints.ai_family = AF_INET6;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (bare.contains('[') || getaddrinfo(bare.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
            return std::nullopt;
        SocketAddress address(found->ai_addr, found->ai_addrlen);
        freeaddrinfo(found);
        return address;
    }
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    // inet_pton takes the four dotted numbers only, never a name's digits ("10", "127.1").
    if (inet_pton(AF_INET, text.constData(), &ipv4.sin_addr) != 1) return std::nullopt;
    return SocketAddress(reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4);
}

quint16 SocketAddress::port() const {
    // The port lies at the same place in both families' structures.
    return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
}

QByteArray SocketAddress::ipBytes() const {
    if (family() == AF_INET6) {
        const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(&storage_);
        return QByteArray(reinterpret_cast<const char*>(&ipv6->sin6_addr), sizeof ipv6->sin6_addr);
    }
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&storage_);
    return QByteArray(reinterpret_cast<const char*>(&ipv4->sin_addr), sizeof ipv4->sin_addr);
}

bool SocketAddress::isLoopback() const {
    if (family() == AF_INET6) {
        const in6_addr& address = reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr;
        // ::1, or an IPv4 loopback address written the IPv6 way (::ffff:127.0.0.1).
        return IN6_IS_ADDR_LOOPBACK(&address) || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
    }
    return ipBytes().at(0) == 127;
}

QString SocketAddress::text() const {
    char host[NI_MAXHOST] = {};
    getnameinfo(get(), length_, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    const QString address = QString::fromLatin1(host);
    // If getnameinfo fails, host stays zero-filled and the address part is empty; the IPv6 form is
    // bracketed so the port's colon stays apart, as in "[::1]:110".
    return (family() == AF_INET6 ? u'[' + address + u']' : address) + u':' + QString::number(port());
}

// The port is irrelevant here: only whether the text parses counts.
bool isAddressLiteral(const QString& host) { return SocketAddress::fromLiteral(host, 0).has_value(); }
