#pragma once

#include "mail/happy_eyeballs.h"
#include "mail/response_lines.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <atomic>

// The plain transport: owns the socket and the input buffer and does all
// reading and writing. Reads take from the input buffer first and receive
// more only when needed. A line must be complete within readTimeout, however
// the bytes trickle in; the whole session within sessionTimeout. Every wait
// runs, on the network wait hook's thread, in idle slices that let the user
// interface run, and ends at once when the hook cancels the waits. A transport
// serves one connection after another: every open() starts afresh.
class LineTransport {
public:
    LineTransport() = default;
    virtual ~LineTransport();
    LineTransport(const LineTransport&) = delete;
    LineTransport& operator=(const LineTransport&) = delete;

    // Copied in by the connection (milliseconds; a read time-out of 0 or -1 means no limit).
    QString host;
    quint16 port = 0;
    int connectTimeout = 0;
    int readTimeout = 0;
    // From open() to the end of the session; when it runs out the connection is
    // closed and the waiting operation fails with SessionTimeoutError. 0: no limit.
    int sessionTimeout = 0;

    // Set from another thread to end this connection's waits, like closeGracefully() on its own thread.
    const std::atomic<bool>* stopRequested = nullptr;

    int receiveBufferSize = 32768;  // most bytes taken from the socket per receive
    int maxLineLength = 16384;       // most bytes before the LF of one line

    // Clears the flags and the buffer, then resolves host (a name, or an IPv4
    // or IPv6 address with or without brackets) and connects to host:port over
    // IPv6 or IPv4, whichever answers first, all within connectTimeout. Raises
    // SocketError (11001 for a host that does not resolve, otherwise the last
    // failed attempt's code, 10061 for a refusal, ...) or ConnectTimeoutError.
    void open();
    // The connection attempts of the last open(), in the order they began.
    const std::vector<ConnectAttempt>& connectAttempts() const { return connectAttempts_; }
    // Closes the socket (a TLS transport its session first). The input buffer keeps its bytes.
    virtual void close();

    bool opened() const { return opened_; }
    // Whether the open connection leads to this machine (a loopback address, IPv4 or IPv6).
    bool peerIsLoopback() const;
    bool closedGracefully() const { return closedGracefully_; }
    bool readTimedOut() const { return readTimedOut_; }
    bool inputBufferIsEmpty() const { return inputBuffer_.isEmpty(); }
    // Marks the connection as closed by the peer; the socket is closed at the next check.
    // This is how a handler running during a wait ends the waiting operation,
    // a connect's lookup and attempts included.
    void closeGracefully() { closedGracefully_ = true; }

    // Takes in whatever has arrived, without waiting; true while the socket is
    // open or unread bytes remain. Notices a close by the peer.
    bool connected();

    // Text in 7-bit ASCII: characters above U+007F become "?".
    static QByteArray sevenBit(const QString& text);
    // Writes text plus CR LF in 7-bit ASCII.
    void writeLine(const QString& text);
    // Writes the bytes as they are, plus CR LF.
    void writeLineBytes(const QByteArray& bytes);
    // Writes each line as it is, plus CR LF, all in one send.
    void writeLines(const QList<QByteArray>& lines);

    // When a read that starts now must be complete.
    QDeadlineTimer readDeadline() const;

    // The next line (up to LF, one CR before it dropped) in 7-bit ASCII, or an
    // empty text with readTimedOut() set when the read time-out expired.
    QString readLine();
    // The status-line reader: the next non-empty line, trimmed. Blank lines
    // and all must come before `deadline` (by default the read time-out from
    // now), else "Read timed out.".
    QString readStatusLine();
    QString readStatusLine(const QDeadlineTimer& deadline);
    // The multi-line reader: the next line of a dot-terminated body, 7-bit,
    // unstuffed; `terminated` tells whether it was the final ".". It ends on
    // the read time-out with ReadTimeoutError, so a stalled response never keeps
    // it reading.
    QString readBodyTextLine(bool& terminated);
    // Appends the lines of a dot-terminated body to `lines` (same rules as
    // readBodyTextLine); more than `maxLines` lines or `maxBytes` bytes fail
    // with ReplyTooLongError.
    void capture(QStringList& lines, int maxLines, qsizetype maxBytes);
    // The next line of a dot-terminated body as bytes: false at the final "."
    // (the line is then empty). Text lines end at LF, binary lines at CR LF.
    bool readBodyLine(QByteArray& line, ResponseLines::LineMode mode);

protected:
    struct Received {
        int bytes;            // > 0 bytes taken, 0 the peer closed, < 0 failed with `error`
        int error;            // Windows Sockets code of a failure; WsaTimedOut: nothing yet
        short retryWhen = 0;  // for nothing yet: the poll events to wait for before trying again
    };
    // Hooks for a transport that wraps the socket (TLS).
    virtual void afterConnect() {}
    virtual bool hasPendingData() const { return false; }
    virtual Received receive(char* buffer, int size);
    virtual Received send(const char* data, int size);

    int socket() const { return socket_; }
    void closeSocket();

    // Waits until the socket is ready for `events` (poll flags): false when
    // `deadline` passed first. Runs the network wait hook after every slice of
    // `sliceMs`. Fails with ConnectionClosedError when the connection was closed
    // or the waits cancelled meanwhile, with SessionTimeoutError when the
    // session's time ran out.
    bool waitForSocket(short events, const QDeadlineTimer& deadline, int sliceMs);

private:
    void connectSocket();
    void writeBytes(const QByteArray& bytes);
    bool readLineBytes(QByteArray& line, ResponseLines::LineMode mode, const QDeadlineTimer& deadline);
    bool waitForData(const QDeadlineTimer& deadline);
    void receiveOnce(bool raiseWhenClosed);
    void checkClosed(bool raiseWhenClosed);
    [[noreturn]] void failClosed();

    int socket_ = -1;
    bool opened_ = false;
    bool closedGracefully_ = false;
    bool readTimedOut_ = false;
    bool stopped() const { return stopRequested && stopRequested->load(); }
    std::vector<ConnectAttempt> connectAttempts_;
    QDeadlineTimer sessionDeadline_{QDeadlineTimer::Forever};
    QByteArray inputBuffer_;
    qsizetype scanned_ = 0;  // bytes of the current line already searched for its end
};
