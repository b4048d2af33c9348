#include "mail/pop3_client.h"

#include "mail/connection_response_lines.h"
#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/tls_transport.h"
#include "mail/message_body.h"
#include "mail/sasl_login.h"
#include "mail/undeclared_text.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace {

const QString kOK = QStringLiteral("+OK");
const QString kContinue = QStringLiteral("+");
const QString kPipelining = QStringLiteral("PIPELINING");

// What a server may send before we stop listening. No real server comes near
// them; a hostile one must not make us hold its replies without end.
constexpr int kMaxReplyLines = 1000;                      // a status reply with continuations, a CAPA list
constexpr qsizetype kMaxReplyBytes = 64 * 1024;
constexpr qsizetype kMaxHeaderBytes = 1024 * 1024;        // the header of TOP or RETR
constexpr qsizetype kMaxDrainedBytes = 64 * 1024 * 1024;  // read past a header too long, to stay in step
constexpr int kMaxRefusalsInARow = 20;
constexpr int kMaxUniqueIds = 100000;                     // more than any POP3 mailbox holds in practice
constexpr qsizetype kMaxUniqueIdLength = 70;               // RFC 1939
constexpr qsizetype kMaxAuthCommandBytes = 255;            // RFC 5034

// "n id" as RFC 1939 has it: a message number from 1 and an id of printable ASCII without spaces.
std::optional<UniqueId> parseUniqueIdLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 2 || fields[0].isEmpty() || fields[1].isEmpty() || fields[1].size() > kMaxUniqueIdLength)
        return std::nullopt;
    for (const char c : fields[0])
        if (c < '0' || c > '9') return std::nullopt;
    for (const char c : fields[1])
        if (c < '!' || c > '~') return std::nullopt;
    bool ok = false;
    const int number = fields[0].toInt(&ok);
    if (!ok || number < 1) return std::nullopt;
    return UniqueId{number, QString::fromLatin1(fields[1])};
}

// Whether a successful reply to `command` goes on in lines up to a ".".
bool hasMultiLineReply(const QByteArray& command) {
    const QByteArray verb = command.left(command.indexOf(' ')).toUpper();
    const bool withArgument = command.contains(' ');
    return verb == "TOP" || verb == "RETR" || (!withArgument && (verb == "LIST" || verb == "UIDL" || verb == "CAPA"));
}

// A count or size: a decimal integer from 0 that fits `Integer`, or InvalidReplyError naming the text.
template <typename Integer>
Integer toCount(const QString& text) {
    bool ok = false;
    const QString trimmed = text.trimmed();
    const qint64 value = trimmed.toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<Integer>::max()) throw InvalidReplyError(trimmed);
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
    certificatePin_.clear();
    loginMethod_ = LoginMethod::UserPass;
}

void Pop3Client::connect() {
    // Checked before passThrough changes: an open TLS connection must stay encrypted.
    if (connected()) throw AlreadyConnectedError();
    if (TlsTransport* tls = tlsTransport()) tls->setPassThrough(true);
    refusalsInARow_ = 0;
    plan_ = {};
    sentAhead_.clear();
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
        readCapabilities();
        login();
    } catch (...) {
        disconnect(false);
        throw;
    }
}

void Pop3Client::readCapabilities() {
    capabilities_.clear();
    if (sendCommand(QStringLiteral("CAPA")) == kOK) transport()->capture(capabilities_, kMaxReplyLines, kMaxReplyBytes);
}

void Pop3Client::login() {
    if (tlsMode_ == TlsMode::Explicit) startTls();
    if (tlsMode_ != TlsMode::None) judgeCertificate();
    if (loginMethod_ == LoginMethod::UserPass) sendUserAndPass();
    else authenticate();
}

void Pop3Client::startTls() {
    const bool offered = capabilities_.contains(QStringLiteral("STLS"), Qt::CaseInsensitive);
    // Without STLS on offer the password would travel in clear text: refuse, as for a refused STLS.
    if (!offered || sendCommand(QStringLiteral("STLS")) != kOK) {
        quitQuietly();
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

void Pop3Client::sendUserAndPass() {
    // Servers expect user names and passwords in UTF-8; the commands themselves are ASCII.
    const QByteArray login[] = {(QStringLiteral("USER ") + username_).toUtf8(),
                                (QStringLiteral("PASS ") + password_).toUtf8()};
    planCommands(2, [&login](qint64 i) { return login[i]; });
    for (const QByteArray& command : login) exchange(command, kOK);
}

void Pop3Client::authenticate() {
    const QString mechanism = saslMechanismName(loginMethod_);
    // A password or token goes only where nobody on the path can read it.
    if (tlsMode_ == TlsMode::None && !transport()->peerIsLoopback()) {
        quitQuietly();
        throw SaslNeedsTlsError(mechanism);
    }
    // Capabilities sent before STLS could have been altered on the way, and
    // servers offer more mechanisms once the connection is encrypted.
    if (tlsMode_ == TlsMode::Explicit) readCapabilities();
    if (!offersSasl(mechanism)) {
        quitQuietly();
        throw SaslNotOfferedError(mechanism);
    }
    const QByteArray command = "AUTH " + mechanism.toLatin1();
    const QByteArray response = saslInitialResponse(loginMethod_, {username_, password_, host(), port()}).toBase64();
    // The command with its initial response must fit 255 octets (RFC 5034); a
    // longer one, as OAuth2 tokens are, answers the server's empty challenge.
    if (command.size() + 1 + response.size() + 2 <= kMaxAuthCommandBytes) {
        transport()->writeLineBytes(command + ' ' + response);
    } else {
        transport()->writeLineBytes(command);
        if (readCommandReply({}) != kContinue) throw ReplyError(lastReply_.formattedText());
        transport()->writeLineBytes(response);
    }
    if (readCommandReply({}) == kContinue) answerErrorChallenge();
    else if (lastReply_.status != kOK) throw ReplyError(lastReply_.formattedText());
}

void Pop3Client::answerErrorChallenge() {
    // OAuth2 servers say why they refuse a token in a challenge, then wait for an answer before "-ERR".
    const QString status = saslErrorStatus(QByteArray::fromBase64(lastReply_.text.value(0).toLatin1()));
    transport()->writeLineBytes(saslChallengeAnswer(loginMethod_));
    if (readCommandReply({}) == kOK) return;
    QString refusal = lastReply_.formattedText();
    if (!status.isEmpty()) refusal += QStringLiteral("The server refused the token (status %1).\r\n").arg(status);
    throw ReplyError(refusal);
}

bool Pop3Client::offersSasl(const QString& mechanism) const {
    for (const QString& line : capabilities_) {
        const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
        if (words.value(0).compare(QLatin1String("SASL"), Qt::CaseInsensitive) != 0) continue;
        for (const QString& word : words.mid(1))
            if (word.compare(mechanism, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void Pop3Client::judgeCertificate() {
    const ServerCertificate& certificate = tlsTransport()->serverCertificate();
    const CertificateTrust trust = certificate.verified                  ? CertificateTrust::Verified
                                   : certificatePin_.isEmpty()             ? CertificateTrust::PinnedNow
                                   : certificate.keyPin == certificatePin_ ? CertificateTrust::PinMatched
                                                                           : CertificateTrust::Refused;
    if (certificateJudged) certificateJudged(trust, certificate.keyPin);
    if (trust != CertificateTrust::Refused) return;
    quitQuietly();
    throw CertificateChangedError();
}

void Pop3Client::quitQuietly() {
    try {
        disconnect(true);
    } catch (const NetworkError&) {
        // The refusal that follows is what the caller needs to hear, not how QUIT went.
    }
}

QString Pop3Client::sendCommand(const QString& command, const QString& expected) {
    return exchange(LineTransport::sevenBit(command), expected);
}

QByteArray Pop3Client::listCommand(int number) { return "LIST " + QByteArray::number(number); }

QByteArray Pop3Client::headerCommand(int number) { return "TOP " + QByteArray::number(number) + " 0"; }

QByteArray Pop3Client::deleteCommand(int number) { return "DELE " + QByteArray::number(number); }

bool Pop3Client::pipelining() const { return capabilities_.contains(kPipelining, Qt::CaseInsensitive); }

void Pop3Client::planCommands(qint64 count, std::function<QByteArray(qint64)> command) {
    if (!pipelining()) return;
    abandonPlan();
    plan_ = {std::move(command), 0, count};
}

QString Pop3Client::exchange(const QByteArray& command, const QString& expected) {
    if (!transport()) throw NotConnectedError();
    if (skipToPlanned(command)) sendAhead();
    else abandonPlan();
    if (!sentAhead_.empty()) {
        sentAhead_.pop_front();
    } else {
        if (!plan_.empty()) ++plan_.next;
        transport()->writeLineBytes(command);
    }
    return readCommandReply(expected);
}

bool Pop3Client::skipToPlanned(const QByteArray& command) {
    const auto ahead = std::find(sentAhead_.begin(), sentAhead_.end(), command);
    if (ahead != sentAhead_.end()) {
        dropSentAhead(size_t(ahead - sentAhead_.begin()));
        return true;
    }
    for (qint64 i = plan_.next; i < plan_.count && i < plan_.next + PipelineWindow; ++i) {
        if (plan_.command(i) != command) continue;
        dropSentAhead(sentAhead_.size());
        plan_.next = i;
        return true;
    }
    return false;
}

void Pop3Client::sendAhead() {
    if (plan_.empty() || sentAhead_.size() > PipelineWindow / 2) return;
    QList<QByteArray> batch;
    for (qint64 i = plan_.next; i < plan_.count && sentAhead_.size() + batch.size() < PipelineWindow; ++i)
        batch.append(plan_.command(i));
    try {
        transport()->writeLines(batch);
    } catch (const NetworkError&) {
        // Nothing sent ahead yet: the command in turn fails as it would alone.
        if (sentAhead_.empty()) throw;
        // Lost or stuck, the connection takes no more commands; the replies
        // already on their way are still read, and the next command sent fails.
        transport()->closeGracefully();
        return;
    }
    plan_.next += batch.size();
    sentAhead_.insert(sentAhead_.end(), batch.begin(), batch.end());
}

void Pop3Client::abandonPlan() {
    plan_ = {};
    dropSentAhead(sentAhead_.size());
}

void Pop3Client::dropSentAhead(size_t count) {
    try {
        for (; count > 0; --count, sentAhead_.pop_front()) {
            readReply();
            if (lastReply_.status != kOK || !hasMultiLineReply(sentAhead_.front())) continue;
            if (!ConnectionResponseLines(*transport()).drain(kMaxDrainedBytes)) throw ReplyTooLongError();
        }
    } catch (const NetworkError&) {
        // Out of step with the server for good: the session ends here.
        plan_ = {};
        sentAhead_.clear();
        disconnect(false);
        throw;
    }
}

QString Pop3Client::readCommandReply(const QString& expected) {
    readReply();
    if (lastReply_.status == kOK) refusalsInARow_ = 0;
    else if (++refusalsInARow_ >= kMaxRefusalsInARow) throw TooManyRefusalsError();
    if (!expected.isEmpty() && lastReply_.status.compare(expected, Qt::CaseInsensitive) != 0)
        throw ReplyError(lastReply_.formattedText());
    return lastReply_.status;
}

void Pop3Client::readReply() {
    // The whole reply, continuation lines and all, within one read time-out.
    const QDeadlineTimer deadline = transport()->readDeadline();
    QStringList lines;
    qsizetype bytes = 0;
    do {
        lines.append(transport()->readStatusLine(deadline));
        bytes += lines.last().size() + 2;
        if (lines.size() > kMaxReplyLines || bytes > kMaxReplyBytes) {
            disconnect(false);
            throw ReplyTooLongError();
        }
    } while (!Pop3Reply::endsReply(lines.last()));
    lastReply_.setReply(lines);
}

bool Pop3Client::sessionUsable() { return refusalsInARow_ < kMaxRefusalsInARow && connected(); }

void Pop3Client::notifyPeer() { sendCommand(QStringLiteral("QUIT"), kOK); }

int Pop3Client::messageCount() {
    if (sendCommand(QStringLiteral("STAT")) != kOK) throw ReplyError(lastReply_.formattedText());
    const QString text = lastReply_.text.value(0);
    if (text.isEmpty()) return 0;
    const qsizetype space = text.indexOf(u' ');
    const QString count = space < 0 ? text : text.left(space);
    const QString rest = space < 0 ? QString() : text.mid(space + 1);
    const qsizetype nextSpace = rest.indexOf(u' ');
    const int messages = toCount<int>(count);
    // Mailboxes of several gigabytes are common: the size is read as 64-bit.
    toCount<qint64>(nextSpace < 0 ? rest : rest.left(nextSpace));
    return messages;
}

qint64 Pop3Client::messageSize(int number) {
    exchange(listCommand(number), kOK);
    return toCount<qint64>(lastReply_.text.value(0).split(u' ').value(1));
}

void Pop3Client::readHeaderLines(MailMessage& msg, bool stopAtEmptyLine, bool& endedOnEmptyLine) {
    endedOnEmptyLine = false;
    ConnectionResponseLines lines(*transport());
    QByteArray line;
    qsizetype bytes = 0;
    while (lines.readLine(line, ResponseLines::LineMode::Text)) {
        if ((bytes += line.size() + 2) > kMaxHeaderBytes) {
            msg.headers.clear();
            if (!lines.drain(kMaxDrainedBytes)) {
                disconnect(false);
                throw ReplyTooLongError();
            }
            throw HeaderTooLongError();
        }
        if (!line.isEmpty()) {
            msg.headers.append(undeclaredText(line));
        } else if (stopAtEmptyLine) {
            endedOnEmptyLine = true;
            return;
        }
    }
}

bool Pop3Client::retrieveHeader(int number, MailMessage& msg) {
    msg.clear();
    exchange(headerCommand(number), kOK);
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
        // Keeps the next reply in step whatever the body reader left.
        body.drain(std::numeric_limits<qsizetype>::max());
    }
    return true;
}

std::optional<QList<UniqueId>> Pop3Client::uniqueIds(int messageCount) {
    if (sendCommand(QStringLiteral("UIDL")) != kOK) return std::nullopt;
    ConnectionResponseLines lines(*transport());
    const qsizetype maxIds = std::min(messageCount, kMaxUniqueIds);
    QList<UniqueId> listing;
    QSet<int> numbers;
    QSet<QString> ids;
    QByteArray line;
    qsizetype bytes = 0;
    while (lines.readLine(line, ResponseLines::LineMode::Text)) {
        bytes += line.size() + 2;
        const std::optional<UniqueId> entry = parseUniqueIdLine(line);
        if (!entry || entry->number > messageCount || listing.size() == maxIds || numbers.contains(entry->number) ||
            ids.contains(entry->id)) {
            if (lines.drain(kMaxDrainedBytes - bytes)) return std::nullopt;
            disconnect(false);
            throw ReplyTooLongError();
        }
        numbers.insert(entry->number);
        ids.insert(entry->id);
        listing.append(*entry);
    }
    // A message without an id could never be told apart from the others.
    if (listing.size() != messageCount) return std::nullopt;
    return listing;
}

bool Pop3Client::deleteMessage(int number) { return exchange(deleteCommand(number), {}) == kOK; }
