#include "mail/id_pop3.h"

#include "mail/connection_response_lines.h"
#include "mail/id_exception.h"
#include "mail/id_message.h"
#include "mail/id_ssl_openssl.h"
#include "mail/message_body.h"

#include <limits>

namespace {

const QString kOK = QStringLiteral("+OK");

// A decimal integer that fits `Integer`, or the conversion error naming the text.
template <typename Integer>
Integer ToInteger(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        throw EConvertError(text.trimmed());
    return Integer(value);
}

}  // namespace

TIdPOP3::TIdPOP3() {
    SetPort(RegularPort);
    SetConnectTimeout(15000);
    SetReadTimeout(30000);
}

TIdPOP3::~TIdPOP3() = default;

TIdSSLIOHandlerSocketOpenSSL* TIdPOP3::TLSHandler() const {
    return dynamic_cast<TIdSSLIOHandlerSocketOpenSSL*>(IOHandler());
}

TIdUseTLS TIdPOP3::TLSModeForMailbox(bool ssl, quint16 port) {
    if (!ssl) return utNoTLSSupport;
    return port == ImplicitTLSPort ? utUseImplicitTLS : utUseExplicitTLS;
}

void TIdPOP3::SetUseTLS(TIdUseTLS mode) {
    if (Connected()) throw EIdTLSClientCanNotSetWhileConnected();
    if (mode != utNoTLSSupport && !TLSHandler()) throw EIdTLSClientSSLIOHandlerRequred();
    if (mode == useTLS_) return;
    // Implicit TLS lives on 995; every other change keeps 995 for nothing but STLS on 110.
    if (Port() == ImplicitTLSPort && mode != utUseImplicitTLS) SetPort(RegularPort);
    useTLS_ = mode;
}

void TIdPOP3::SetIOHandler(TIdIOHandlerStack* handler) {
    if (handler == IOHandler()) return;
    TIdTCPClientCustom::SetIOHandler(handler);
    if (!TLSHandler() && useTLS_ != utNoTLSSupport) SetUseTLS(utNoTLSSupport);
}

void TIdPOP3::ResetForNextMailbox() {
    if (IOHandler() && IOHandler()->Opened()) Disconnect(false);
    SetIOHandler(nullptr);
    SetUseTLS(utNoTLSSupport);
}

void TIdPOP3::Connect() {
    // Checked before PassThrough changes: an open TLS connection must stay encrypted.
    if (Connected()) throw EIdAlreadyConnected();
    if (TIdSSLIOHandlerSocketOpenSSL* tls = TLSHandler()) tls->SetPassThrough(true);
    TIdTCPClientCustom::Connect();
    try {
        if (useTLS_ == utUseImplicitTLS) {
            try {
                TLSHandler()->SetPassThrough(false);
            } catch (const std::exception&) {
                throw EIdTLSClientTLSHandShakeFailed();
            }
        }
        GetResponse();
        if (LastCmdResult.Code != kOK) throw EIdReplyPOP3Error(LastCmdResult.FormattedText());
        Capabilities.clear();
        if (SendCmd(QStringLiteral("CAPA")) == kOK) IOHandler()->Capture(Capabilities);
        if (AutoLogin) Login();
    } catch (...) {
        Disconnect(false);
        throw;
    }
}

void TIdPOP3::Login() {
    if (useTLS_ == utUseExplicitTLS) {
        const bool offered = Capabilities.contains(QStringLiteral("STLS"), Qt::CaseInsensitive);
        // Without STLS on offer the password would travel in clear text: refuse, as for a refused STLS.
        if (!offered || SendCmd(QStringLiteral("STLS")) != kOK) {
            try {
                Disconnect(true);
            } catch (const EIdException&) {
                // The refusal is what the caller needs to hear, not how QUIT went.
            }
            throw EIdTLSClientTLSNegCmdFailed();
        }
        // Bytes that came with or after the "+OK" were sent before encryption
        // and could have been slipped in by anyone on the path; a server gone
        // before the handshake has failed it just the same.
        if (!IOHandler()->Connected() || !IOHandler()->InputBufferIsEmpty()) throw EIdTLSClientTLSHandShakeFailed();
        try {
            TLSHandler()->SetPassThrough(false);
        } catch (const std::exception&) {
            throw EIdTLSClientTLSHandShakeFailed();
        }
    }
    SendCmd(QStringLiteral("USER ") + Username, kOK);
    SendCmd(QStringLiteral("PASS ") + Password, kOK);
}

QString TIdPOP3::SendCmd(const QString& command, const QString& expected) {
    if (!IOHandler()) throw EIdNotConnected();
    IOHandler()->WriteLn(command);
    GetResponse();
    if (!expected.isEmpty() && LastCmdResult.Code.compare(expected, Qt::CaseInsensitive) != 0)
        throw EIdReplyPOP3Error(LastCmdResult.FormattedText());
    return LastCmdResult.Code;
}

void TIdPOP3::GetResponse() {
    QStringList lines;
    do lines.append(IOHandler()->ReadLnWait());
    while (!TIdReplyPOP3::EndsReply(lines.last()));
    LastCmdResult.SetReply(lines);
}

void TIdPOP3::DisconnectNotifyPeer() { SendCmd(QStringLiteral("QUIT"), kOK); }

int TIdPOP3::CheckMessages() {
    if (SendCmd(QStringLiteral("STAT")) != kOK) throw EIdReplyPOP3Error(LastCmdResult.FormattedText());
    const QString text = LastCmdResult.Text.value(0);
    if (text.isEmpty()) return 0;
    const qsizetype space = text.indexOf(u' ');
    const QString count = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1);
    const qsizetype nextSpace = rest.indexOf(u' ');
    const int messages = ToInteger<int>(count);
    // Mailboxes of several gigabytes are common: the size is read as 64-bit.
    ToInteger<qint64>(nextSpace < 0 ? rest : rest.left(nextSpace));
    return messages;
}

int TIdPOP3::RetrieveMsgSize(int number) {
    SendCmd(QStringLiteral("LIST %1").arg(number), kOK);
    const QStringList words = LastCmdResult.Text.value(0).split(u' ');
    if (words.size() < 2) return -1;
    bool ok = false;
    const int size = words[1].trimmed().toInt(&ok);
    return ok ? size : -1;
}

void TIdPOP3::ReadHeaderLines(TIdMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine) {
    endedOnEmptyLine = false;
    TIdConnectionResponseLines lines(*IOHandler());
    QByteArray line;
    while (lines.ReadLine(line, TIdResponseLines::LineMode::Text)) {
        if (!line.isEmpty()) {
            msg.Headers.append(BytesAs7Bit(line));
        } else if (stopAtEmptyLine) {
            endedOnEmptyLine = true;
            return;
        }
    }
}

bool TIdPOP3::RetrieveHeader(int number, TIdMessage& msg) {
    msg.Clear();
    SendCmd(QStringLiteral("TOP %1 0").arg(number), kOK);
    bool unused = false;
    ReadHeaderLines(msg, false, unused);
    msg.ProcessHeaders();
    return true;
}

bool TIdPOP3::Retrieve(int number, TIdMessage& msg) {
    if (SendCmd(QStringLiteral("RETR %1").arg(number)) != kOK) return false;
    msg.Clear();
    bool hasBody = false;
    ReadHeaderLines(msg, true, hasBody);
    msg.ProcessHeaders();
    if (hasBody) {
        TIdConnectionResponseLines body(*IOHandler());
        ReadMessageBody(msg, body);
        body.Drain();  // keeps the next reply in step whatever the body reader left
    }
    return true;
}

bool TIdPOP3::Delete(int number) { return SendCmd(QStringLiteral("DELE %1").arg(number)) == kOK; }
