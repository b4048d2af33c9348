#pragma once

#include "mail/response_lines.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The plain transport: owns the socket and the input buffer and does all
// reading and writing. Reads take from the input buffer first and receive
// more only when needed; every wait for data is bounded by ReadTimeout and,
// on the anti-freeze's thread, cut into idle slices that let the user
// interface run. A transport serves one connection after another: every
// Open starts afresh.
class TIdIOHandlerStack {
public:
    TIdIOHandlerStack() = default;
    virtual ~TIdIOHandlerStack();
    TIdIOHandlerStack(const TIdIOHandlerStack&) = delete;
    TIdIOHandlerStack& operator=(const TIdIOHandlerStack&) = delete;

    // Copied in by the connection (milliseconds; a read time-out of 0 or -1 means no limit).
    QString Host;
    quint16 Port = 0;
    int ConnectTimeout = 0;
    int ReadTimeout = 0;

    int RecvBufferSize = 32768;  // most bytes taken from the socket per receive
    int MaxLineLength = 16384;   // most bytes before the LF of one line

    // Clears the flags and the buffer, then connects to Host:Port within
    // ConnectTimeout. Raises EIdSocketError (11001 for a host that does not
    // resolve, 10061 for a refusal, ...) or EIdConnectTimeout.
    void Open();
    // Closes the socket (a TLS transport its session first). The input buffer keeps its bytes.
    virtual void Close();

    bool Opened() const { return opened_; }
    bool ClosedGracefully() const { return closedGracefully_; }
    bool ReadLnTimedOut() const { return readLnTimedOut_; }
    bool InputBufferIsEmpty() const { return inputBuffer_.isEmpty(); }
    // Marks the connection as closed by the peer; the socket is closed at the next check.
    // This is how a handler running during a wait ends the waiting operation.
    void CloseGracefully() { closedGracefully_ = true; }

    // Takes in whatever has arrived, without waiting; true while the socket is
    // open or unread bytes remain. Notices a close by the peer.
    bool Connected();

    // Writes text plus CR LF in 7-bit ASCII (characters above U+007F become "?").
    void WriteLn(const QString& text);

    // The next line (up to LF, one CR before it dropped) in 7-bit ASCII, or an
    // empty text with ReadLnTimedOut() set when the read time-out expired.
    QString ReadLn();
    // The status-line reader: the next non-empty line, trimmed; "Read timed out." on the time-out.
    QString ReadLnWait();
    // The multi-line reader: the next line of a dot-terminated body, 7-bit,
    // unstuffed; `terminated` tells whether it was the final ".". It ends on
    // the read time-out with EIdReadTimeout, so a stalled response never keeps
    // it reading.
    QString ReadLnRFC(bool& terminated);
    // Appends the lines of a dot-terminated body to `lines` (same rules as ReadLnRFC).
    void Capture(QStringList& lines);
    // The next line of a dot-terminated body as bytes: false at the final "."
    // (the line is then empty). Text lines end at LF, binary lines at CR LF.
    bool ReadBodyLine(QByteArray& line, TIdResponseLines::LineMode mode);

protected:
    struct Received {
        int bytes;  // > 0 bytes taken, 0 the peer closed, < 0 failed with `error`
        int error;  // Windows Sockets code of a failure
    };
    // Hooks for a transport that wraps the socket (TLS).
    virtual void AfterConnect() {}
    virtual bool HasPendingData() const { return false; }
    virtual Received Receive(char* buffer, int size);
    virtual Received Send(const char* data, int size);

    int Socket() const { return socket_; }
    void CloseSocket();

private:
    void ConnectSocket();
    bool ReadLineBytes(QByteArray& line, TIdResponseLines::LineMode mode);
    bool WaitForData();
    void ReceiveOnce(bool raiseWhenClosed);
    void CheckClosed(bool raiseWhenClosed);

    int socket_ = -1;
    bool opened_ = false;
    bool closedGracefully_ = false;
    bool readLnTimedOut_ = false;
    QByteArray inputBuffer_;
    qsizetype scanned_ = 0;  // bytes of the current line already searched for its end
};
