/*
 * Runs a one-connection test server on a thread of its own. The constructor binds a port and
 * starts run(), which accepts one client and walks the script. It records lines through readLine()
 * and writes replies through sendAll(). received_ is shared with the test's thread and guarded by
 * mutex_, while pending_ is touched only by the server thread. stopping_, set by the destructor,
 * ends the loops in sendAll() and is passed to each waitReadable() call.
 */
#include "support/scripted_pop3_server.h"

#include "support/listening_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

ScriptedPop3Server::ScriptedPop3Server(QList<Step> script, const QString& address) : script_(std::move(script)) {
    const ListeningSocket listening = listenOn(address, 0, 1, "scripted POP3 server");
    listener_ = listening.socket;
    port_ = listening.port;
    thread_ = std::thread([this] { run(); });
}

ScriptedPop3Server::~ScriptedPop3Server() {
    // This is set before the join, so that the server thread's loops, which check it, can end and
    // the join can return.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

QStringList ScriptedPop3Server::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

QStringList ScriptedPop3Server::receivedWhenDone() {
    // run() ends only once the client or the script has closed the connection. After the join, no
    // thread writes received_ any more.
    if (thread_.joinable()) thread_.join();
    return received();
}

bool ScriptedPop3Server::readLine(int client) {
    for (;;) {
        // Lines already buffered are taken first, so several commands that arrive in one recv()
        // are recorded one at a time.
        const qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            // A bare LF also ends a line, and only a trailing CR is removed.
            if (line.endsWith('\r')) line.chop(1);
            std::lock_guard lock(mutex_);
            received_.append(QString::fromLatin1(line));
            return true;
        }
        if (!waitReadable(client, stopping_)) return false;
        char buffer[4096];
        const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) {
            // The client closed: what it sent without a line end counts as its last line.
            std::lock_guard lock(mutex_);
            if (!pending_.isEmpty()) received_.append(QString::fromLatin1(std::exchange(pending_, {})));
            return false;
        }
        pending_.append(buffer, count);
    }
}

bool ScriptedPop3Server::sendAll(int client, const QByteArray& bytes) {
    qsizetype sent = 0;
    pollfd entry{client, POLLOUT, 0};
    while (sent < bytes.size() && !stopping_) {
        // The wait is bounded at 20 ms, so stopping_ is checked again even when the client never
        // drains its buffer.
        if (poll(&entry, 1, 20) <= 0) continue;
        // MSG_NOSIGNAL turns a send to a closed client into an error return instead of SIGPIPE.
        // MSG_DONTWAIT keeps the call from blocking past the stop check.
        const ssize_t count = ::send(client, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (count > 0) sent += count;
    }
    // This is short of the full size only when stopping_ ended the loop.
    return sent == bytes.size();
}

void ScriptedPop3Server::run() {
    // The thread returns without accepting when the server is stopped before any client connects.
    if (!waitReadable(listener_, stopping_)) return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    bool open = true;
    for (const Step& step : script_) {
        do {
            // Reading stops at the first failed read, so a client that closes ends the step's
            // reads early.
            for (int line = 0; line < step.readLines && open; ++line) open = readLine(client);
            if (open && step.delayMs > 0) usleep(step.delayMs * 1000);
            // An answering step gets the line readLine() just appended. Once the connection is
            // closed it falls back to `bytes`.
            const QByteArray bytes = step.answer && open ? step.answer(received().last()) : step.bytes;
            // An empty answer leaves the loop without sending anything. The check below then
            // closes the connection.
            if (step.answer && bytes.isEmpty()) break;
            if (open && !bytes.isEmpty() && !sendAll(client, bytes)) open = false;
        } while (step.endless && open);
        // Any answering step ends the script here, whether an empty answer or a closed client
        // stopped it, so steps after it never run.
        if (step.close || !open || step.answer) {
            open = false;
            break;
        }
    }
    // With the connection still open, lines go on being recorded until the client closes.
    // Otherwise the socket is closed at once.
    while (open && readLine(client)) {
    }
    ::close(client);
}

quint16 refusingPort() {
    // The port comes from a socket that is bound and then closed, so nothing listens on it
    // afterwards.
    const ListeningSocket probe = bindTo(QStringLiteral("127.0.0.1"), 0, "refusing port");
    ::close(probe.socket);
    return probe.port;
}
