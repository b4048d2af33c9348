/*
 * Implements the plain socket transport. open resets the per-connection state, resolves and
 * connects within one deadline, then calls the afterConnect hook. Every read goes through
 * readLineBytes, which scans the input buffer for a line end and, when none is there, waits
 * through waitForSocket and pulls one chunk through the virtual receive; every write goes through
 * writeBytes and the virtual send. A subclass therefore wraps the socket by replacing only those
 * hooks. closedGracefully_ is the shared stop signal: a peer close, a lost connection or a handler
 * sets it, and the next check closes the socket and raises ConnectionClosedError.
 */
#include "mail/line_transport.h"

#include "mail/happy_eyeballs.h"
#include "mail/host_resolver.h"
#include "mail/network_wait_hook.h"
#include "mail/mail_error.h"
#include "mail/socket_address.h"
#include "mail/socket_errors.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A peer that closes while we write must be a failed send, not the end of the process.
void ignoreBrokenPipes() {
    // call_once sets the disposition a single time per process, whichever thread connects first.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool pollSocket(int socket, short events, int timeoutMs) {
    pollfd entry{socket, events, 0};
    int result;
    // poll is retried when a signal interrupts it; any other poll error counts as not ready, like
    // a time-out.
    do result = poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

}  // namespace

LineTransport::~LineTransport() { closeSocket(); }

QByteArray LineTransport::sevenBit(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    // One output byte per UTF-16 unit, so a character outside the BMP (a surrogate pair) becomes
    // two '?'.
    for (const QChar c : text) *out++ = c.unicode() < 0x80 ? char(c.unicode()) : '?';
    return bytes;
}

void LineTransport::open() {
    close();  // whatever an earlier connection left open (a detached transport keeps it)
    closedGracefully_ = false;
    readTimedOut_ = false;
    // The session deadline starts here, so sessionTimeout counts from each open, not from
    // construction.
    sessionDeadline_ = sessionTimeout > 0 ? QDeadlineTimer(sessionTimeout) : QDeadlineTimer(QDeadlineTimer::Forever);
    inputBuffer_.clear();
    // scanned_ is an offset into inputBuffer_ and must be reset with it.
    scanned_ = 0;
    // Set before connecting because the interrupted check in connectSocket treats !opened_ as a
    // close; if the connect throws, opened_ stays true with socket_ at -1.
    opened_ = true;
    connectSocket();
    afterConnect();
}

void LineTransport::close() {
    closeSocket();
    opened_ = false;
}

void LineTransport::closeSocket() {
    if (socket_ < 0) return;
    ::close(socket_);
    socket_ = -1;
}

void LineTransport::connectSocket() {
    ignoreBrokenPipes();
    if (NetworkWaitHook* waitHook = NetworkWaitHook::forCurrentThread();
        (waitHook && waitHook->waitsCancelled()) || stopped())
        throw ConnectionClosedError();
    // The connect time-out bounds the lookup and the connection attempts together.
    const QDeadlineTimer deadline = std::min(
        connectTimeout > 0 ? QDeadlineTimer(connectTimeout) : QDeadlineTimer(QDeadlineTimer::Forever), sessionDeadline_);
    // A handler that runs meanwhile ends the connect as it ends a read: by closing the connection.
    const auto interrupted = [this] { return closedGracefully_ || !opened_ || stopped(); };
    HappyEyeballsConnector connector;
    // The guard records the attempts even when connect throws, so connectAttempts() describes a
    // failed open too.
    const auto keepAttempts = qScopeGuard([&] { connectAttempts_ = connector.attempts(); });
    // The deadline is the earlier of the two: with connectTimeout 5000 and 2000 ms of session
    // left, lookup and attempts share 2000 ms.
    socket_ = connector.connect(resolveHost(host, port, deadline, interrupted), deadline, interrupted);
    // Every command is a small write awaiting its reply: Nagle's wait for the
    // previous segment's ACK (delayed by the peer) would add a round trip, as
    // right after the TLS handshake.
    const int on = 1;
    // The return value is not checked, so a failure here leaves the connection working with
    // Nagle's algorithm on.
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

LineTransport::Received LineTransport::receive(char* buffer, int size) {
    ssize_t count;
    do count = ::recv(socket_, buffer, size, 0);
    while (count < 0 && errno == EINTR);
    // EAGAIN / EWOULDBLOCK maps to WsaTimedOut, which receiveOnce treats as nothing received yet
    // rather than a failure.
    if (count < 0) return {-1, (errno == EAGAIN || errno == EWOULDBLOCK) ? WsaTimedOut : socketErrorFromErrno(errno)};
    return {int(count), 0};
}

LineTransport::Received LineTransport::send(const char* data, int size) {
    ssize_t count;
    do count = ::send(socket_, data, size, MSG_NOSIGNAL);
    while (count < 0 && errno == EINTR);
    // This plain send never sets retryWhen, so writeBytes treats each of its failures as final.
    if (count < 0) return {-1, socketErrorFromErrno(errno)};
    return {int(count), 0};
}

void LineTransport::checkClosed(bool raiseWhenClosed) {
    // The error is raised only when no buffered bytes remain, so lines received before the close
    // can still be read.
    if (!closedGracefully_ && socket_ >= 0) return;
    closeSocket();
    if (raiseWhenClosed && inputBuffer_.isEmpty()) throw ConnectionClosedError();
}

void LineTransport::receiveOnce(bool raiseWhenClosed) {
    QByteArray chunk(receiveBufferSize, Qt::Uninitialized);
    const Received received = receive(chunk.data(), int(chunk.size()));
    if (received.bytes > 0) {
        inputBuffer_.append(chunk.constData(), received.bytes);
    } else if (received.bytes == 0) {
        // A 0-byte receive is an orderly close by the peer: flagged here, and checkClosed below
        // closes the socket.
        closedGracefully_ = true;
    } else if (received.error != WsaTimedOut) {
        // A lost connection is handled like a close, its error raised only when the caller asks
        // and nothing is buffered; any other error is raised at once with the socket left open.
        if (!isConnectionLostError(received.error)) raiseSocketError(received.error);
        closedGracefully_ = true;
        closeSocket();
        if (raiseWhenClosed && inputBuffer_.isEmpty()) raiseSocketError(received.error);
    }
    checkClosed(raiseWhenClosed);
}

[[noreturn]] void LineTransport::failClosed() {
    closedGracefully_ = true;
    closeSocket();
    throw ConnectionClosedError();
}

bool LineTransport::waitForSocket(short events, const QDeadlineTimer& deadline, int maxSliceMs) {
    pollfd entry{socket_, events, 0};
    const auto interrupted = [this] { return socket_ < 0 || closedGracefully_ || stopped(); };
    // The wait ends at the earlier of the caller's deadline and the session deadline.
    switch (waitWithHook({&entry, 1}, std::min(deadline, sessionDeadline_), maxSliceMs, interrupted)) {
    case WaitOutcome::Ready:
        return true;
    case WaitOutcome::Interrupted:
        // failClosed never returns, so this case cannot fall through into TimedOut.
        failClosed();
    case WaitOutcome::TimedOut:
        break;
    }
    // When the caller's deadline is strictly earlier its expiry is an ordinary time-out; equal or
    // later means the session ran out, which ends the connection.
    if (deadline < sessionDeadline_) return false;
    closedGracefully_ = true;
    closeSocket();
    throw SessionTimeoutError();
}

bool LineTransport::waitForData(const QDeadlineTimer& deadline) {
    // Bytes a subclass already holds count as ready without polling the socket.
    return hasPendingData() || waitForSocket(POLLIN, deadline, INT_MAX);
}

QDeadlineTimer LineTransport::readDeadline() const {
    return readTimeout > 0 ? QDeadlineTimer(readTimeout) : QDeadlineTimer(QDeadlineTimer::Forever);
}

bool LineTransport::readLineBytes(QByteArray& line, ResponseLines::LineMode mode, const QDeadlineTimer& deadline) {
    readTimedOut_ = false;
    for (;;) {
        // Binary lines end only at CR LF: a bare LF stays inside the line.
        qsizetype end = scanned_;
        // Binary example, buffer "a\nb\r\n": the LF at 1 has no CR before it, so the search
        // resumes at 2 and stops at 4, giving the line "a\nb".
        while ((end = inputBuffer_.indexOf('\n', end)) >= 0 && mode == ResponseLines::LineMode::Binary &&
               (end == 0 || inputBuffer_[end - 1] != '\r'))
            ++end;
        // With maxLineLength 16384 an LF at index 16384 is accepted, one at 16385 fails, as does a
        // buffer of 16385 bytes with no LF yet.
        if (end > maxLineLength || (end < 0 && inputBuffer_.size() > maxLineLength))
            throw LineTooLongError();
        if (end >= 0) {
            qsizetype length = end;
            if (length > 0 && inputBuffer_[length - 1] == '\r') --length;
            line = inputBuffer_.left(length);
            inputBuffer_.remove(0, end + 1);
            scanned_ = 0;
            return true;
        }
        // The next pass then searches only newly received bytes.
        scanned_ = inputBuffer_.size();
        // A partial line left after a close can never be completed.
        if (socket_ < 0 || closedGracefully_) {
            closeSocket();
            throw ConnectionClosedError();
        }
        // On time-out the partial line stays buffered with scanned_ kept, so a later read
        // continues it.
        if (!waitForData(deadline)) {
            readTimedOut_ = true;
            line.clear();
            return false;
        }
        // A close noticed here is reported at the top of the next pass, after any complete line
        // already buffered has been returned.
        receiveOnce(false);
    }
}

QString LineTransport::readLine() {
    QByteArray line;
    readLineBytes(line, ResponseLines::LineMode::Text, readDeadline());
    return bytesAs7Bit(line);
}

QString LineTransport::readStatusLine() { return readStatusLine(readDeadline()); }

QString LineTransport::readStatusLine(const QDeadlineTimer& deadline) {
    QByteArray bytes;
    // The same deadline covers every blank line, so skipping blank lines never extends the wait.
    for (qint64 skipped = 0; skipped < 2147483647; ++skipped) {
        readLineBytes(bytes, ResponseLines::LineMode::Text, deadline);
        const QString line = bytesAs7Bit(bytes);
        // Every character up to U+0020, control characters included, is trimmed from both ends.
        qsizetype first = 0, last = line.size();
        while (first < last && line[first].unicode() <= 0x20) ++first;
        while (last > first && line[last - 1].unicode() <= 0x20) --last;
        if (first < last) return line.mid(first, last - first);
        // A time-out yields an empty line, which lands here as a blank one.
        if (readTimedOut_) throw ReadTimeoutError();
    }
    throw TooManyBlankLinesError();
}

bool LineTransport::readBodyLine(QByteArray& line, ResponseLines::LineMode mode) {
    if (!readLineBytes(line, mode, readDeadline())) throw ReadTimeoutError();
    // A lone "." ends the body; "..x" reads as ".x" and ".." as ".".
    if (line == ".") {
        line.clear();
        return false;
    }
    if (line.startsWith("..")) line.remove(0, 1);
    return true;
}

QString LineTransport::readBodyTextLine(bool& terminated) {
    QByteArray line;
    terminated = !readBodyLine(line, ResponseLines::LineMode::Text);
    return terminated ? QStringLiteral(".") : bytesAs7Bit(line);
}

void LineTransport::capture(QStringList& lines, int maxLines, qsizetype maxBytes) {
    QByteArray line;
    int count = 0;
    qsizetype bytes = 0;
    while (readBodyLine(line, ResponseLines::LineMode::Text)) {
        // Each line counts 2 more bytes for its line end: three 10-byte lines count 36. The line
        // that passes a limit is not appended.
        if (++count > maxLines || (bytes += line.size() + 2) > maxBytes) throw ReplyTooLongError();
        lines.append(bytesAs7Bit(line));
    }
}

void LineTransport::writeLine(const QString& text) { writeLineBytes(sevenBit(text)); }

void LineTransport::writeLineBytes(const QByteArray& text) { writeBytes(text + "\r\n"); }

void LineTransport::writeLines(const QList<QByteArray>& lines) {
    QByteArray bytes;
    // Joined first so writeBytes's one deadline covers all the lines.
    for (const QByteArray& line : lines) bytes += line + "\r\n";
    writeBytes(bytes);
}

void LineTransport::writeBytes(const QByteArray& bytes) {
    if (socket_ < 0 || closedGracefully_) {
        closeSocket();
        throw ConnectionClosedError();
    }
    // The read time-out bounds the whole write, from its first byte to its last.
    const QDeadlineTimer deadline = readDeadline();
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const Received result = send(bytes.constData() + sent, int(bytes.size() - sent));
        if (result.bytes > 0) {
            sent += result.bytes;
            continue;
        }
        // A set retryWhen means the send would block: after those poll events the same remaining
        // bytes are sent again.
        if (result.bytes < 0 && result.retryWhen != 0) {
            if (!waitForSocket(result.retryWhen, deadline, INT_MAX)) raiseSocketError(WsaTimedOut);
            continue;
        }
        // A send error is raised; a 0-byte send with unread input buffered returns quietly so
        // those bytes can still be read.
        if (result.bytes == 0 || isConnectionLostError(result.error)) {
            closedGracefully_ = true;
            closeSocket();
            if (result.bytes < 0) raiseSocketError(result.error);
            if (inputBuffer_.isEmpty()) throw ConnectionClosedError();
            return;
        }
        raiseSocketError(result.error);
    }
}

bool LineTransport::connected() {
    // Receives only when the socket is readable right now (a 0 ms poll) or the subclass holds
    // data, so the probe never blocks.
    if (socket_ >= 0 && !closedGracefully_ && (hasPendingData() || pollSocket(socket_, POLLIN, 0))) {
        try {
            receiveOnce(false);
        } catch (const NetworkError&) {
            // The probe reports the state; failures surface at the next real read.
        }
    }
    checkClosed(false);
    // Unread bytes after a peer close keep the connection counted as connected until they are
    // read.
    return opened_ && (socket_ >= 0 || !inputBuffer_.isEmpty());
}

bool LineTransport::peerIsLoopback() const {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // A closed socket or a failing getpeername counts as not loopback.
    if (socket_ < 0 || ::getpeername(socket_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    return SocketAddress(reinterpret_cast<const sockaddr*>(&peer), length).isLoopback();
}
