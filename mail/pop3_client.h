#pragma once

#include "mail/pop3_reply.h"
#include "mail/sasl_login.h"
#include "mail/tcp_client.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class MailMessage;
class TlsTransport;

// How a connection is secured. Explicit: plain connect, then STLS when the
// server lists it. Implicit: TLS from the first byte (port 995), no STLS.
enum class TlsMode { None, Implicit, Explicit };

// How connect() judged the server's certificate, before any credential was sent.
enum class CertificateTrust {
    Verified,    // its chain and the host name verify against the trust store
    PinMatched,  // it does not verify, but its key is the pinned one
    PinnedNow,   // it does not verify and no key was pinned: trusted on first use
    Refused,     // it does not verify and its key is not the pinned one
};

// One line of a UIDL listing: a message's number and its unique id.
struct UniqueId {
    int number = 0;
    QString id;
    bool operator==(const UniqueId&) const = default;
};

// The POP3 client. One object serves a whole pass over the mailboxes; for
// each mailbox the caller sets host, port, user name and password, then the
// transport and TLS mode (setTransport, setTlsMode; tlsModeForMailbox gives the
// mode) and the certificate pin, then calls connect, the commands, and
// disconnect. Between mailboxes resetForNextMailbox() forgets whatever the
// previous one left behind.
//
// When the server's CAPA lists PIPELINING (RFC 2449), a caller that knows its
// next commands announces them with planCommands(); they are then sent ahead,
// a bounded window at a time, while each reply is still read and judged when
// its command's turn comes, exactly as in a one-at-a-time exchange. Any other
// command (QUIT, STAT, UIDL, AUTH, ...) goes one at a time, after the replies
// of whatever was sent ahead have been read and dropped.
//
// Every operation blocks until the server answered or a time-out expired
// (the network wait hook keeps the user interface alive meanwhile). Failures are
// NetworkError descendants: ReplyError for a refused reply (message:
// the reply's text lines, each followed by CR LF), InvalidReplyError for a
// count or size that is none, ReplyTooLongError for a reply longer than any
// real server sends (the connection is then closed), TooManyRefusalsError once
// 20 commands in a row were refused, the connection layer's errors (time-outs,
// refusals, closed connections), the TLS ones.
class Pop3Client : public TcpClient {
public:
    static constexpr quint16 RegularPort = 110;
    static constexpr quint16 ImplicitTlsPort = 995;

    Pop3Client();
    ~Pop3Client() override;

    const QString& username() const { return username_; }
    void setUsername(const QString& username) { username_ = username; }
    // The password, or the access token of the OAuth2 login methods.
    const QString& password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }
    // USER and PASS unless set otherwise; a SASL method (AUTH) is used only
    // inside TLS or with a server on this machine, and only when CAPA lists it.
    LoginMethod loginMethod() const { return loginMethod_; }
    void setLoginMethod(LoginMethod method) { loginMethod_ = method; }

    // The key pin stored with the mailbox ("sha256//..."; empty: none yet).
    // A certificate that does not verify is trusted when its key matches it, or
    // on first use when it is empty; any other ends the session with QUIT and
    // CertificateChangedError before the login.
    const QString& certificatePin() const { return certificatePin_; }
    void setCertificatePin(const QString& pin) { certificatePin_ = pin; }
    // Told, for every TLS connection, how its certificate was judged and its key pin.
    std::function<void(CertificateTrust trust, const QString& keyPin)> certificateJudged;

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

    // Disconnects without QUIT when still open, detaches the transport, sets
    // tlsMode back to TlsMode::None, forgets the certificate pin and goes back
    // to USER and PASS, so a failed mailbox leaves nothing for the next.
    void resetForNextMailbox();

    // Greeting, CAPA, STLS (explicit TLS), the certificate's judgement, then
    // the login: USER and PASS (in UTF-8), or AUTH with the login method's
    // mechanism and its initial response (CAPA asked again after STLS). With SSL
    // on and no STLS on offer nothing secret is sent: QUIT, then StlsRefusedError.
    // A SASL method without TLS to a server elsewhere ends with QUIT and
    // SaslNeedsTlsError, one that CAPA's SASL line lacks with QUIT and
    // SaslNotOfferedError; a refused AUTH is a ReplyError with the server's
    // words (and the token status an OAuth2 server gave). Any other failure
    // after the TCP connect closes the connection without QUIT.
    void connect() override;

    // Whether the session can go on: still connected, and not given up after
    // 20 refused commands in a row. A pass that loops over messages stops when not.
    bool sessionUsable();

    // STAT: the message count.
    int messageCount();
    // LIST n: the size in bytes.
    qint64 messageSize(int number);
    // TOP n 0: clears `msg`, fills msg.headers and processes them. Always true.
    // A header beyond 1 MB fails with HeaderTooLongError once the rest of the
    // reply is read, so the session stays in step.
    bool retrieveHeader(int number, MailMessage& msg);
    // RETR n: false with `msg` untouched when refused; otherwise clears `msg`,
    // reads the header, processes it and hands the body on. True.
    bool retrieve(int number, MailMessage& msg);
    // UIDL (RFC 1939): every message's number and unique id, in the server's
    // order. None when the server refuses UIDL or its listing cannot be
    // trusted to tell messages apart (the rest is read, so the session stays
    // in step): a line that is not a number from 1 and an id of 1 to 70
    // characters from "!" to "~", a number or an id given twice, not one line
    // for each message from 1 to `messageCount`, more than 100,000 of them. A
    // listing beyond 64 MB fails with ReplyTooLongError and closes the connection.
    std::optional<QList<UniqueId>> uniqueIds(int messageCount);
    // DELE n: whether the server accepted it (it removes the message at QUIT).
    bool deleteMessage(int number);

    // Sends `command` (7-bit) and reads the reply into lastReply(); raises
    // ReplyError when `expected` is given and the status differs.
    QString sendCommand(const QString& command, const QString& expected = {});

    // The commands that messageSize, retrieveHeader and deleteMessage send.
    static QByteArray listCommand(int number);
    static QByteArray headerCommand(int number);
    static QByteArray deleteCommand(int number);

    // Whether the server takes commands ahead of their replies.
    bool pipelining() const;
    // Most commands sent ahead of their replies. Topped up half a window at a
    // time, so each write carries many; their bytes stay far below any socket
    // buffer, so neither side ever waits on the other's writes.
    static constexpr int PipelineWindow = 64;
    // Announces the `count` commands the caller sends next, the i-th (from 0)
    // being command(i). Without pipelining it changes nothing.
    void planCommands(qint64 count, std::function<QByteArray(qint64)> command);

protected:
    void notifyPeer() override;

private:
    // The commands announced and not yet sent ahead.
    struct CommandPlan {
        std::function<QByteArray(qint64)> command;
        qint64 next = 0;
        qint64 count = 0;
        bool empty() const { return next >= count; }
    };

    // Sends `command` (sent ahead already, or now) and reads its reply.
    QString exchange(const QByteArray& command, const QString& expected);
    // Skips the planned commands before `command` when it is among the next
    // window of them (the caller chose not to send them: a refused LIST makes
    // its TOP pointless); the replies of those sent ahead are read and dropped.
    // False when `command` is not planned so soon.
    bool skipToPlanned(const QByteArray& command);
    void sendAhead();
    // Forgets the plan; reads and drops the replies of the commands sent ahead.
    void abandonPlan();
    // Reads and drops the replies of the first `count` commands sent ahead.
    void dropSentAhead(size_t count);
    QString readCommandReply(const QString& expected);
    void readReply();
    void readCapabilities();
    void login();
    void startTls();
    void sendUserAndPass();
    void authenticate();
    void answerErrorChallenge();
    bool offersSasl(const QString& mechanism) const;
    void judgeCertificate();
    // Ends the session with QUIT, whatever QUIT answers.
    void quitQuietly();
    void readHeaderLines(MailMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine);
    TlsTransport* tlsTransport() const;

    QString username_;
    QString password_;
    LoginMethod loginMethod_ = LoginMethod::UserPass;
    QString certificatePin_;
    QStringList capabilities_;
    Pop3Reply lastReply_;
    TlsMode tlsMode_ = TlsMode::None;
    int refusalsInARow_ = 0;
    CommandPlan plan_;
    std::deque<QByteArray> sentAhead_;  // commands whose replies are still to be read
};
