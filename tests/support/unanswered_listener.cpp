#include "support/unanswered_listener.h"

#include "mail/socket_address.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

UnansweredListener::UnansweredListener(const QString& address, quint16 port) {
    const SocketAddress at = SocketAddress::fromLiteral(address, port).value();
    listener_ = ::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (listener_ < 0 || ::bind(listener_, at.get(), at.length()) != 0 || ::listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("cannot listen on " + at.text().toStdString());
    }
    const SocketAddress listening(reinterpret_cast<sockaddr*>(&bound), length);
    port_ = listening.port();
    for (int i = 0; i < 4; ++i) {
        fillers_.push_back(::socket(at.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers_.back(), listening.get(), listening.length());
    }
    usleep(100000);  // the handshakes of the fillers fill the backlog
}

UnansweredListener::~UnansweredListener() {
    for (const int filler : fillers_) ::close(filler);
    ::close(listener_);
}
