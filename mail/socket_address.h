#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/socket.h>

// One IPv4 or IPv6 address with its port, as the socket calls take it.
class SocketAddress {
public:
    SocketAddress(const sockaddr* address, socklen_t length);

    // The address that `host` spells, if it spells one: dotted IPv4
    // ("192.0.2.25"), or IPv6 with or without brackets ("2001:db8::25",
    // "[::1]", a zone such as "fe80::1%eth0" allowed). Names, shortened IPv4
    // forms ("127.1") and text around the address are none.
    static std::optional<SocketAddress> fromLiteral(const QString& host, quint16 port);

    int family() const { return storage_.ss_family; }
    quint16 port() const;
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t length() const { return length_; }
    // The 4 or 16 bytes of the address, as a certificate's IP addresses hold them.
    QByteArray ipBytes() const;
    bool isLoopback() const;
    // "192.0.2.25:110", "[2001:db8::25]:110".
    QString text() const;

private:
    sockaddr_storage storage_{};
    socklen_t length_ = 0;
};

// Whether `host` is an IPv4 or IPv6 address rather than a name (see SocketAddress::fromLiteral).
bool isAddressLiteral(const QString& host);
