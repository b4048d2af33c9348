#include "mail/pop3_client.h"

#include "mail/connection_response_lines.h"
#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/tls_transport.h"
#include "mail/message_body.h"

#include <limits>

namespace {

const QString kOK = QStringLiteral("+OK");

// A decimal integer that fits `Integer`, or the conversion error naming the text.
template <typename Integer>
Integer toInteger(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<Integer>::min() || value > std::numeric_limits<Integer>::max())
        throw ConversionError(text.trimmed());
    return Integer(value);
}

}  // namespace

Pop3Client::Pop3Client() {
    setPort(RegularPort);
    setConnectTimeout(15000);
    setReadTimeout(30000);
}

Pop3Client::~Pop3Client() = default;

TlsTransport* Pop3Client::tlsTransport() const {
    return dynamic_cast<TlsTransport*>(transport());
}

TlsMode Pop3Client::tlsModeForMailbox(bool ssl, quint16 port) {
    if (!ssl) return TlsMode::None;
    return port == ImplicitTlsPort ? TlsMode::Implicit : TlsMode::Explicit;
}

void Pop3Client::setTlsMode(TlsMode mode) {
    if (connected()) throw SetWhileConnectedError();
    if (mode != TlsMode::None && !tlsTransport()) throw TlsTransportRequiredError();
    if (mode == tlsMode_) return;
    // Implicit TLS lives on 995; every other change keeps 995 for nothing but STLS on 110.
    if (port() == ImplicitTlsPort && mode != TlsMode::Implicit) setPort(RegularPort);
    tlsMode_ = mode;
}

void Pop3Client::setTransport(LineTransport* replacement) {
    if (replacement == transport()) return;
    TcpClient::setTransport(replacement);
    if (!tlsTransport() && tlsMode_ != TlsMode::None) setTlsMode(TlsMode::None);
}

void Pop3Client::resetForNextMailbox() {
    if (transport() && transport()->opened()) disconnect(false);
    setTransport(nullptr);
    setTlsMode(TlsMode::None);
}

void Pop3Client::connect() {
    // Checked before passThrough changes: an open TLS connection must stay encrypted.
    if (connected()) throw AlreadyConnectedError();
    if (TlsTransport* tls = tlsTransport()) tls->setPassThrough(true);
    TcpClient::connect();
    try {
        if (tlsMode_ == TlsMode::Implicit) {
            try {
                tlsTransport()->setPassThrough(false);
            } catch (const std::exception&) {
                throw TlsHandshakeError();
            }
        }
        readReply();
        if (lastReply_.status != kOK) throw ReplyError(lastReply_.formattedText());
        capabilities_.clear();
        if (sendCommand(QStringLiteral("CAPA")) == kOK) transport()->capture(capabilities_);
        login();
    } catch (...) {
        disconnect(false);
        throw;
    }
}

void Pop3Client::login() {
    if (tlsMode_ == TlsMode::Explicit) {
        const bool offered = capabilities_.contains(QStringLiteral("STLS"), Qt::CaseInsensitive);
        // Without STLS on offer the password would travel in clear text: refuse, as for a refused STLS.
        if (!offered || sendCommand(QStringLiteral("STLS")) != kOK) {
            try {
                disconnect(true);
            } catch (const NetworkError&) {
                // The refusal is what the caller needs to hear, not how QUIT went.
            }
            throw StlsRefusedError();
        }
        // Bytes that came with or after the "+OK" were sent before encryption
        // and could have been slipped in by anyone on the path; a server gone
        // before the handshake has failed it just the same.
        if (!transport()->connected() || !transport()->inputBufferIsEmpty()) throw TlsHandshakeError();
        try {
            tlsTransport()->setPassThrough(false);
        } catch (const std::exception&) {
            throw TlsHandshakeError();
        }
    }
    sendCommand(QStringLiteral("USER ") + username_, kOK);
    sendCommand(QStringLiteral("PASS ") + password_, kOK);
}

QString Pop3Client::sendCommand(const QString& command, const QString& expected) {
    if (!transport()) throw NotConnectedError();
    transport()->writeLine(command);
    readReply();
    if (!expected.isEmpty() && lastReply_.status.compare(expected, Qt::CaseInsensitive) != 0)
        throw ReplyError(lastReply_.formattedText());
    return lastReply_.status;
}

void Pop3Client::readReply() {
    QStringList lines;
    do lines.append(transport()->readStatusLine());
    while (!Pop3Reply::endsReply(lines.last()));
    lastReply_.setReply(lines);
}

void Pop3Client::notifyPeer() { sendCommand(QStringLiteral("QUIT"), kOK); }

int Pop3Client::messageCount() {
    if (sendCommand(QStringLiteral("STAT")) != kOK) throw ReplyError(lastReply_.formattedText());
    const QString text = lastReply_.text.value(0);
    if (text.isEmpty()) return 0;
    const qsizetype space = text.indexOf(u' ');
    const QString count = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1);
    const qsizetype nextSpace = rest.indexOf(u' ');
    const int messages = toInteger<int>(count);
    // Mailboxes of several gigabytes are common: the size is read as 64-bit.
    toInteger<qint64>(nextSpace < 0 ? rest : rest.left(nextSpace));
    return messages;
}

int Pop3Client::messageSize(int number) {
    sendCommand(QStringLiteral("LIST %1").arg(number), kOK);
    const QStringList words = lastReply_.text.value(0).split(u' ');
    if (words.size() < 2) return -1;
    bool ok = false;
    const int size = words[1].trimmed().toInt(&ok);
    return ok ? size : -1;
}

void Pop3Client::readHeaderLines(MailMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine) {
    endedOnEmptyLine = false;
    ConnectionResponseLines lines(*transport());
    QByteArray line;
    while (lines.readLine(line, ResponseLines::LineMode::Text)) {
        if (!line.isEmpty()) {
            msg.headers.append(bytesAs7Bit(line));
        } else if (stopAtEmptyLine) {
            endedOnEmptyLine = true;
            return;
        }
    }
}

bool Pop3Client::retrieveHeader(int number, MailMessage& msg) {
    msg.clear();
    sendCommand(QStringLiteral("TOP %1 0").arg(number), kOK);
    bool unused = false;
    readHeaderLines(msg, false, unused);
    msg.parseHeaders();
    return true;
}

bool Pop3Client::retrieve(int number, MailMessage& msg) {
    if (sendCommand(QStringLiteral("RETR %1").arg(number)) != kOK) return false;
    msg.clear();
    bool hasBody = false;
    readHeaderLines(msg, true, hasBody);
    msg.parseHeaders();
    if (hasBody) {
        ConnectionResponseLines body(*transport());
        readMessageBody(msg, body);
        body.drain();  // keeps the next reply in step whatever the body reader left
    }
    return true;
}

bool Pop3Client::deleteMessage(int number) { return sendCommand(QStringLiteral("DELE %1").arg(number)) == kOK; }
