/*
 * Connects an IPv4 TCP socket and carries text lines over it. Open resets the read state, connects
 * with a non-blocking connect polled in short steps, then hands over to AfterConnect. Received
 * bytes collect in inputBuffer_, and scanned_ records how far that buffer has already been
 * searched for a line end. closedGracefully_ is shared by every reader and writer: once set,
 * buffered lines can still be read, but the next wait or write fails. Waits for connect and data
 * run the current thread's anti-freeze between polls.
 */
#include "mail/id_io_handler.h"

#include "mail/id_anti_freeze.h"
#include "mail/id_exception.h"
#include "mail/socket_errors.h"

#include <QUrl>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The longest single poll during a connect; an active anti-freeze with a shorter IdleTimeOut
// shortens it further.
constexpr int kConnectStepMs = 125;

// A peer that closes while we write must be a failed send, not the end of the process.
void IgnoreBrokenPipes() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

// A numeric literal needs no lookup. Otherwise the first IPv4 result for the ACE form of the name
// is used, and an empty ACE form or a failed lookup becomes WsaHostNotFound.
in_addr ResolveIPv4(const QString& host) {
    in_addr address{};
    if (inet_pton(AF_INET, host.toLatin1().constData(), &address) == 1) return address;
    const QByteArray ascii = QUrl::toAce(host);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (ascii.isEmpty() || getaddrinfo(ascii.constData(), nullptr, &hints, &found) != 0 || !found)
        throw EIdSocketError(WsaHostNotFound);
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

// Retries on EINTR with the same timeout, so an interrupted poll can wait longer in total. It is
// true only when poll reported an event, and a timeout of -1 waits without limit.
bool PollSocket(int socket, short events, int timeoutMs) {
    pollfd entry{socket, events, 0};
    int result;
    do result = poll(&entry, 1, timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

QByteArray As7Bit(const QString& text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : text) *out++ = c.unicode() < 0x80 ? char(c.unicode()) : '?';
    return bytes;
}

}  // namespace

TIdIOHandlerStack::~TIdIOHandlerStack() { CloseSocket(); }

void TIdIOHandlerStack::Open() {
    Close();  // whatever an earlier connection left open (a detached transport keeps it)
    closedGracefully_ = false;
    readLnTimedOut_ = false;
    inputBuffer_.clear();
    scanned_ = 0;
    opened_ = true;
    ConnectSocket();
    AfterConnect();
}

void TIdIOHandlerStack::Close() {
    CloseSocket();
    opened_ = false;
}

void TIdIOHandlerStack::CloseSocket() {
    if (socket_ < 0) return;
    ::close(socket_);
    socket_ = -1;
}

void TIdIOHandlerStack::ConnectSocket() {
    IgnoreBrokenPipes();
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) RaiseSocketError(SocketErrorFromErrno(errno));
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Port);
    peer.sin_addr = ResolveIPv4(Host);

    // A non-blocking connect polled in short steps: the anti-freeze runs between them.
    const int flags = fcntl(socket_, F_GETFL);
    fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) RaiseSocketError(SocketErrorFromErrno(errno));
        TIdAntiFreeze* antiFreeze = TIdAntiFreeze::ForCurrentThread();
        const int step = antiFreeze ? std::min(kConnectStepMs, antiFreeze->IdleTimeOut) : kConnectStepMs;
        // A ConnectTimeout of zero or less means no limit (-1). With a ConnectTimeout of 300 and a
        // step of 125, the slices are 125, 125 and 50, and the timeout is thrown after the third.
        int remaining = ConnectTimeout > 0 ? ConnectTimeout : -1;
        for (;;) {
            const int slice = remaining < 0 ? step : std::min(step, remaining);
            if (PollSocket(socket_, POLLOUT, slice)) break;
            if (antiFreeze) antiFreeze->DoProcess(true);
            // The hook that just ran may have closed this connection.
            if (socket_ < 0 || closedGracefully_) throw EIdConnClosedGracefully();
            if (remaining >= 0 && (remaining -= slice) <= 0) {
                CloseSocket();
                throw EIdConnectTimeout();
            }
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Once the socket is writable, SO_ERROR holds the outcome of the connect.
        getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) RaiseSocketError(SocketErrorFromErrno(error));
    }
    // Blocking mode is restored for the reads and writes that follow.
    fcntl(socket_, F_SETFL, flags);
}

TIdIOHandlerStack::Received TIdIOHandlerStack::Receive(char* buffer, int size) {
    ssize_t count;
    do count = ::recv(socket_, buffer, size, 0);
    while (count < 0 && errno == EINTR);
    // EAGAIN is reported as WsaTimedOut, which ReceiveOnce treats as "no data yet" rather than as
    // a failure.
    if (count < 0) return {-1, (errno == EAGAIN || errno == EWOULDBLOCK) ? WsaTimedOut : SocketErrorFromErrno(errno)};
    return {int(count), 0};
}

TIdIOHandlerStack::Received TIdIOHandlerStack::Send(const char* data, int size) {
    ssize_t count;
    do count = ::send(socket_, data, size, MSG_NOSIGNAL);
    while (count < 0 && errno == EINTR);
    if (count < 0) return {-1, SocketErrorFromErrno(errno)};
    return {int(count), 0};
}

// Closes the socket once the peer has gone. The exception is thrown only when nothing buffered is
// left, so lines that already arrived can still be read.
void TIdIOHandlerStack::CheckClosed(bool raiseWhenClosed) {
    if (!closedGracefully_ && socket_ >= 0) return;
    CloseSocket();
    if (raiseWhenClosed && inputBuffer_.isEmpty()) throw EIdConnClosedGracefully();
}

void TIdIOHandlerStack::ReceiveOnce(bool raiseWhenClosed) {
    QByteArray chunk(RecvBufferSize, Qt::Uninitialized);
    const Received received = Receive(chunk.data(), int(chunk.size()));
    if (received.bytes > 0) {
        inputBuffer_.append(chunk.constData(), received.bytes);
    } else if (received.bytes == 0) {
        closedGracefully_ = true;
    } else if (received.error != WsaTimedOut) {
        // Errors other than a lost connection are raised at once. A lost connection counts as a
        // graceful close and is raised only when nothing is buffered and the caller asked for it.
        if (!IsConnectionLostError(received.error)) RaiseSocketError(received.error);
        closedGracefully_ = true;
        CloseSocket();
        if (raiseWhenClosed && inputBuffer_.isEmpty()) RaiseSocketError(received.error);
    }
    CheckClosed(raiseWhenClosed);
}

// With no anti-freeze, a single poll waits the whole remaining time, or forever when there is no
// ReadTimeout. With a ReadTimeout of 600 and an IdleTimeOut of 250, the slices are 250, 250 and
// 100, and the method then returns false.
bool TIdIOHandlerStack::WaitForData() {
    if (HasPendingData()) return true;
    TIdAntiFreeze* antiFreeze = TIdAntiFreeze::ForCurrentThread();
    int remaining = ReadTimeout > 0 ? ReadTimeout : -1;
    for (;;) {
        if (socket_ < 0 || closedGracefully_) throw EIdConnClosedGracefully();
        const int slice = !antiFreeze ? remaining
                          : remaining < 0 ? antiFreeze->IdleTimeOut
                                          : std::min(antiFreeze->IdleTimeOut, remaining);
        const bool readable = PollSocket(socket_, POLLIN, slice);
        if (antiFreeze) antiFreeze->DoProcess(!readable);
        if (readable) {
            if (socket_ < 0 || closedGracefully_) throw EIdConnClosedGracefully();
            return true;
        }
        if (remaining >= 0 && (remaining -= slice) <= 0) return false;
    }
}

// In Binary mode, "a\nb\r\n" gives the single line "a\nb", because the first LF has no CR before
// it. A line end beyond MaxLineLength throws even when the line is complete. A missing line end
// throws once the buffer grows past that length.
bool TIdIOHandlerStack::ReadLineBytes(QByteArray& line, TIdResponseLines::LineMode mode) {
    readLnTimedOut_ = false;
    for (;;) {
        // Binary lines end only at CR LF: a bare LF stays inside the line.
        qsizetype end = scanned_;
        while ((end = inputBuffer_.indexOf('\n', end)) >= 0 && mode == TIdResponseLines::LineMode::Binary &&
               (end == 0 || inputBuffer_[end - 1] != '\r'))
            ++end;
        if (end > MaxLineLength || (end < 0 && inputBuffer_.size() > MaxLineLength))
            throw EIdReadLnMaxLineLengthExceeded();
        if (end >= 0) {
            qsizetype length = end;
            if (length > 0 && inputBuffer_[length - 1] == '\r') --length;
            line = inputBuffer_.left(length);
            inputBuffer_.remove(0, end + 1);
            scanned_ = 0;
            return true;
        }
        // The next search starts at the bytes that arrive next. The CR check still looks one byte
        // back, so a CR LF split across two receives is still found.
        scanned_ = inputBuffer_.size();
        if (socket_ < 0 || closedGracefully_) {
            CloseSocket();
            throw EIdConnClosedGracefully();
        }
        // On a timeout the caller gets an empty line and false, and readLnTimedOut_ lets
        // ReadLnWait tell a timeout from a blank line.
        if (!WaitForData()) {
            readLnTimedOut_ = true;
            line.clear();
            return false;
        }
        ReceiveOnce(false);
    }
}

QString TIdIOHandlerStack::ReadLn() {
    QByteArray line;
    ReadLineBytes(line, TIdResponseLines::LineMode::Text);
    return BytesAs7Bit(line);
}

QString TIdIOHandlerStack::ReadLnWait() {
    // Blank lines, or lines holding only control characters and spaces, are skipped. Without the
    // timeout check, a silent peer would cause a loop of empty reads.
    for (qint64 skipped = 0; skipped < 2147483647; ++skipped) {
        const QString line = ReadLn();
        qsizetype first = 0, last = line.size();
        while (first < last && line[first].unicode() <= 0x20) ++first;
        while (last > first && line[last - 1].unicode() <= 0x20) --last;
        if (first < last) return line.mid(first, last - first);
        if (readLnTimedOut_) throw EIdReadTimeout();
    }
    throw EIdReadLnWaitMaxAttemptsExceeded();
}

bool TIdIOHandlerStack::ReadBodyLine(QByteArray& line, TIdResponseLines::LineMode mode) {
    if (!ReadLineBytes(line, mode)) throw EIdReadTimeout();
    // Dot-stuffing: a lone "." ends the body, and a leading ".." loses one dot.
    if (line == ".") {
        line.clear();
        return false;
    }
    if (line.startsWith("..")) line.remove(0, 1);
    return true;
}

QString TIdIOHandlerStack::ReadLnRFC(bool& terminated) {
    QByteArray line;
    terminated = !ReadBodyLine(line, TIdResponseLines::LineMode::Text);
    return terminated ? QStringLiteral(".") : BytesAs7Bit(line);
}

void TIdIOHandlerStack::Capture(QStringList& lines) {
    QByteArray line;
    while (ReadBodyLine(line, TIdResponseLines::LineMode::Text)) lines.append(BytesAs7Bit(line));
}

// The closed state is checked before any byte goes out. Partial sends loop until the whole line,
// with its CR LF, is sent.
void TIdIOHandlerStack::WriteLn(const QString& text) {
    const QByteArray bytes = As7Bit(text) + "\r\n";
    if (socket_ < 0 || closedGracefully_) {
        CloseSocket();
        throw EIdConnClosedGracefully();
    }
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const Received result = Send(bytes.constData() + sent, int(bytes.size() - sent));
        if (result.bytes > 0) {
            sent += result.bytes;
            continue;
        }
        // A send of zero bytes or a lost connection marks the link closed. A lost connection is
        // raised, and a zero-byte send throws only when no reply is buffered; otherwise it returns
        // quietly so the reply can still be read.
        if (result.bytes == 0 || IsConnectionLostError(result.error)) {
            closedGracefully_ = true;
            CloseSocket();
            if (result.bytes < 0) RaiseSocketError(result.error);
            if (inputBuffer_.isEmpty()) throw EIdConnClosedGracefully();
            return;
        }
        RaiseSocketError(result.error);
    }
}

bool TIdIOHandlerStack::Connected() {
    // Probes by reading whatever is pending, and swallows connection-layer failures. The result
    // stays true while the handler is open and either the socket or buffered data remains.
    if (socket_ >= 0 && !closedGracefully_ && (HasPendingData() || PollSocket(socket_, POLLIN, 0))) {
        try {
            ReceiveOnce(false);
        } catch (const EIdException&) {
            // The probe reports the state; failures surface at the next real read.
        }
    }
    CheckClosed(false);
    return opened_ && (socket_ >= 0 || !inputBuffer_.isEmpty());
}
