#pragma once

#include <QString>

#include <atomic>

// A listening TCP socket on `address` (a literal such as "127.0.0.1" or "::1") and `port`, 0 for a free one.
struct ListeningSocket {
    int socket = -1;
    quint16 port = 0;
};

// A TCP socket bound to `address` and `port` (0: a free one) that does not listen yet.
// Both throw std::runtime_error naming `who` and the address when they fail.
ListeningSocket bindTo(const QString& address, quint16 port, const char* who);
ListeningSocket listenOn(const QString& address, quint16 port, int backlog, const char* who);

// Waits for readability in short steps, so a server's destructor can end its thread; false once `stopping`.
bool waitReadable(int socket, const std::atomic<bool>& stopping);
