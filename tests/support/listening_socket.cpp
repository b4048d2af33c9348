/*
 * Opens the TCP sockets of the test servers: bindTo binds and reads back the port the socket
 * actually got, listenOn adds listen(), and waitReadable polls in short steps so a server thread
 * notices its stop flag.
 */
#include "support/listening_socket.h"

#include "mail/socket_address.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

ListeningSocket bindTo(const QString& address, quint16 port, const char* who) {
    const SocketAddress at = SocketAddress::fromLiteral(address, port).value();
    ListeningSocket bound;
    bound.socket = ::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage name{};
    socklen_t length = sizeof name;
    // On any failure an open descriptor is closed before the throw.
    if (bound.socket < 0 || ::bind(bound.socket, at.get(), at.length()) != 0 ||
        getsockname(bound.socket, reinterpret_cast<sockaddr*>(&name), &length) != 0) {
        if (bound.socket >= 0) ::close(bound.socket);
        throw std::runtime_error(std::string(who) + " cannot bind to " + at.text().toStdString());
    }
    // getsockname gives the port the kernel chose, so asking for port 0 returns a real free port.
    bound.port = SocketAddress(reinterpret_cast<sockaddr*>(&name), length).port();
    return bound;
}

ListeningSocket listenOn(const QString& address, quint16 port, int backlog, const char* who) {
    const ListeningSocket listening = bindTo(address, port, who);
    if (::listen(listening.socket, backlog) != 0) {
        ::close(listening.socket);
        throw std::runtime_error(std::string(who) + " cannot listen on " + address.toStdString());
    }
    return listening;
}

bool waitReadable(int socket, const std::atomic<bool>& stopping) {
    pollfd entry{socket, POLLIN, 0};
    // Each poll waits at most 20 ms, so a set `stopping` ends the wait within about 20 ms.
    while (!stopping)
        if (poll(&entry, 1, 20) > 0) return true;
    return false;
}
