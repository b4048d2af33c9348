/*
 * Keeps a listener's backlog full so that later connection attempts go unanswered. The socket
 * listens but never accepts, and four non-blocking connections made to it at construction are
 * closed with it.
 */
#include "support/unanswered_listener.h"

#include "mail/socket_address.h"
#include "support/listening_socket.h"

#include <sys/socket.h>
#include <unistd.h>

UnansweredListener::UnansweredListener(const QString& address, quint16 port) {
    const ListeningSocket listening = listenOn(address, port, 0, "unanswered listener");
    listener_ = listening.socket;
    port_ = listening.port;
    const SocketAddress at = SocketAddress::fromLiteral(address, port_).value();
    for (int i = 0; i < 4; ++i) {
        // The sockets are non-blocking, so each connect returns at once and its handshake finishes
        // during the pause below.
        fillers_.push_back(::socket(at.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers_.back(), at.get(), at.length());
    }
    usleep(100000);  // the handshakes of the fillers fill the backlog
}

UnansweredListener::~UnansweredListener() {
    for (const int filler : fillers_) ::close(filler);
    ::close(listener_);
}
