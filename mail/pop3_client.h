#pragma once

#include "mail/pop3_reply.h"
#include "mail/tcp_client.h"

#include <QString>
#include <QStringList>

class MailMessage;
class TlsTransport;

// How a connection is secured. Explicit: plain connect, then STLS when the
// server lists it. Implicit: TLS from the first byte (port 995), no STLS.
enum class TlsMode { None, Implicit, Explicit };

// The POP3 client. One object serves a whole pass over the mailboxes; for
// each mailbox the caller sets host, port, user name and password, then the
// transport and TLS mode (setTransport, setTlsMode; tlsModeForMailbox gives the
// mode), then calls connect, the commands, and disconnect. Between mailboxes
// resetForNextMailbox() forgets whatever the previous one left behind.
//
// Every operation blocks until the server answered or a time-out expired
// (the network wait hook keeps the user interface alive meanwhile). Failures are
// NetworkError descendants: ReplyError for a refused reply (message:
// the reply's text lines, each followed by CR LF), the connection layer's
// errors (time-outs, refusals, closed connections), the TLS ones. The one
// exception outside that tree is messageCount' ConversionError.
class Pop3Client : public TcpClient {
public:
    static constexpr quint16 RegularPort = 110;
    static constexpr quint16 ImplicitTlsPort = 995;

    Pop3Client();
    ~Pop3Client() override;

    const QString& username() const { return username_; }
    void setUsername(const QString& username) { username_ = username; }
    const QString& password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }

    // Filled by the CAPA step of every connect.
    const QStringList& capabilities() const { return capabilities_; }
    // The last reply, the greeting included.
    const Pop3Reply& lastReply() const { return lastReply_; }

    TlsMode tlsMode() const { return tlsMode_; }
    // Fails while connected (SetWhileConnectedError) and, for a
    // TLS mode, without a TLS transport (TlsTransportRequiredError).
    // A change to a mode other than implicit TLS turns port 995 into 110.
    void setTlsMode(TlsMode mode);
    // Removing the TLS transport returns tlsMode to TlsMode::None.
    void setTransport(LineTransport* replacement) override;

    // The TLS mode for a mailbox: none without SSL, implicit TLS on port 995, STLS otherwise.
    static TlsMode tlsModeForMailbox(bool ssl, quint16 port);

    // Disconnects without QUIT when still open, detaches the transport and sets
    // tlsMode back to TlsMode::None, so a failed mailbox leaves nothing for the next.
    void resetForNextMailbox();

    // Greeting, CAPA, STLS (explicit TLS), USER and PASS. With SSL on and no
    // STLS on offer nothing secret is sent: QUIT, then
    // StlsRefusedError. Any failure after the TCP connect closes
    // the connection without QUIT (a refused STLS closes with QUIT).
    void connect() override;

    // STAT: the message count.
    int messageCount();
    // LIST n: the size in bytes, or -1 when the reply carries no readable size.
    int messageSize(int number);
    // TOP n 0: clears `msg`, fills msg.headers and processes them. Always true.
    bool retrieveHeader(int number, MailMessage& msg);
    // RETR n: false with `msg` untouched when refused; otherwise clears `msg`,
    // reads the header, processes it and hands the body on. True.
    bool retrieve(int number, MailMessage& msg);
    // DELE n: whether the server accepted it (it removes the message at QUIT).
    bool deleteMessage(int number);

    // Sends `command` and reads the reply into lastReply(); raises
    // ReplyError when `expected` is given and the status differs.
    QString sendCommand(const QString& command, const QString& expected = {});

protected:
    void notifyPeer() override;

private:
    void readReply();
    void login();
    void readHeaderLines(MailMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine);
    TlsTransport* tlsTransport() const;

    QString username_;
    QString password_;
    QStringList capabilities_;
    Pop3Reply lastReply_;
    TlsMode tlsMode_ = TlsMode::None;
};
