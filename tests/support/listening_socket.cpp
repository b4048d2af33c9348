#include "support/listening_socket.h"

#include "mail/socket_address.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

ListeningSocket listenOn(const QString& address, quint16 port, int backlog, const char* who) {
    const SocketAddress at = SocketAddress::fromLiteral(address, port).value();
    ListeningSocket listening;
    listening.socket = ::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (listening.socket < 0 || ::bind(listening.socket, at.get(), at.length()) != 0 ||
        ::listen(listening.socket, backlog) != 0 ||
        getsockname(listening.socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (listening.socket >= 0) ::close(listening.socket);
        throw std::runtime_error(std::string(who) + " cannot listen on " + at.text().toStdString());
    }
    listening.port = SocketAddress(reinterpret_cast<sockaddr*>(&bound), length).port();
    return listening;
}

bool waitReadable(int socket, const std::atomic<bool>& stopping) {
    pollfd entry{socket, POLLIN, 0};
    while (!stopping)
        if (poll(&entry, 1, 20) > 0) return true;
    return false;
}
