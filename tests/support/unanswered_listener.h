#pragma once

#include <QString>

#include <vector>

// A listener on a loopback address whose backlog is full, so the kernel
// drops further connection attempts unanswered: a server behind a firewall
// that swallows them. Throws std::runtime_error when the port is taken.
class UnansweredListener {
public:
    explicit UnansweredListener(const QString& address, quint16 port = 0);
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::vector<int> fillers_;
};
