#pragma once

#include "mail/id_reply_pop3.h"
#include "mail/id_tcp_client.h"

#include <QString>
#include <QStringList>

class TIdMessage;
class TIdSSLIOHandlerSocketOpenSSL;

// How a connection is secured. Explicit: plain connect, then STLS when the
// server lists it. Implicit: TLS from the first byte (port 995), no STLS.
enum TIdUseTLS { utNoTLSSupport, utUseImplicitTLS, utUseExplicitTLS };
enum TIdPOP3AuthenticationType { patUserPass };

// The POP3 client. One object serves a whole pass over the mailboxes; for
// each mailbox the caller sets Host, Port, Username, Password, then the
// transport and TLS mode (SetIOHandler, SetUseTLS; TLSModeForMailbox gives the
// mode), then calls Connect, the commands, and Disconnect. Between mailboxes
// ResetForNextMailbox() forgets whatever the previous one left behind.
//
// Every operation blocks until the server answered or a time-out expired
// (the anti-freeze keeps the user interface alive meanwhile). Failures are
// EIdException descendants: EIdReplyPOP3Error for a refused reply (message:
// the reply's text lines, each followed by CR LF), the connection layer's
// errors (time-outs, refusals, closed connections), the TLS ones. The one
// exception outside that tree is CheckMessages' EConvertError.
class TIdPOP3 : public TIdTCPClientCustom {
public:
    static constexpr quint16 RegularPort = 110;
    static constexpr quint16 ImplicitTLSPort = 995;

    TIdPOP3();
    ~TIdPOP3() override;

    QString Username;
    QString Password;
    bool AutoLogin = true;
    TIdPOP3AuthenticationType AuthType = patUserPass;

    // Filled by the CAPA step of every Connect.
    QStringList Capabilities;
    // The last reply, the greeting included.
    TIdReplyPOP3 LastCmdResult;

    TIdUseTLS UseTLS() const { return useTLS_; }
    // Fails while connected (EIdTLSClientCanNotSetWhileConnected) and, for a
    // TLS mode, without a TLS transport (EIdTLSClientSSLIOHandlerRequred).
    // A change to a mode other than implicit TLS turns port 995 into 110.
    void SetUseTLS(TIdUseTLS mode);
    // Removing the TLS transport returns UseTLS to utNoTLSSupport.
    void SetIOHandler(TIdIOHandlerStack* handler) override;

    // The TLS mode for a mailbox: none without SSL, implicit TLS on port 995, STLS otherwise.
    static TIdUseTLS TLSModeForMailbox(bool ssl, quint16 port);

    // Disconnects without QUIT when still open, detaches the transport and sets
    // UseTLS back to utNoTLSSupport, so a failed mailbox leaves nothing for the next.
    void ResetForNextMailbox();

    // Greeting, CAPA, STLS (explicit TLS), USER and PASS. With SSL on and no
    // STLS on offer nothing secret is sent: QUIT, then
    // EIdTLSClientTLSNegCmdFailed. Any failure after the TCP connect closes
    // the connection without QUIT (a refused STLS closes with QUIT).
    void Connect() override;

    // STAT: the message count.
    int CheckMessages();
    // LIST n: the size in bytes, or -1 when the reply carries no readable size.
    int RetrieveMsgSize(int number);
    // TOP n 0: clears `msg`, fills msg.Headers and processes them. Always true.
    bool RetrieveHeader(int number, TIdMessage& msg);
    // RETR n: false with `msg` untouched when refused; otherwise clears `msg`,
    // reads the header, processes it and hands the body on. True.
    bool Retrieve(int number, TIdMessage& msg);
    // DELE n: whether the server accepted it (it removes the message at QUIT).
    bool Delete(int number);

    // Sends `command` and reads the reply into LastCmdResult; raises
    // EIdReplyPOP3Error when `expected` is given and the status differs.
    QString SendCmd(const QString& command, const QString& expected = {});

protected:
    void DisconnectNotifyPeer() override;

private:
    void GetResponse();
    void Login();
    void ReadHeaderLines(TIdMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine);
    TIdSSLIOHandlerSocketOpenSSL* TLSHandler() const;

    TIdUseTLS useTLS_ = utNoTLSSupport;
};
