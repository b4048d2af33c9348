#pragma once

#include <QString>

#include <atomic>

// A listening TCP socket on `address` (a literal such as "127.0.0.1" or "::1") and `port`, 0 for a free one.
struct ListeningSocket {
    int socket = -1;
    quint16 port = 0;
};

// Throws std::runtime_error naming `who` and the address when it cannot listen.
ListeningSocket listenOn(const QString& address, quint16 port, int backlog, const char* who);

// Waits for readability in short steps, so a server's destructor can end its thread; false once `stopping`.
bool waitReadable(int socket, const std::atomic<bool>& stopping);
