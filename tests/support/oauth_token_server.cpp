#include "support/oauth_token_server.h"

#include "support/listening_socket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Upper bound on buffered bytes of one connection, so an endless head cannot grow memory
// unchecked.
constexpr qsizetype MaxRequestBytes = 64 * 1024;

// The Content-Length of a request head; 0 when it has none.
qsizetype contentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:")) return line.mid(15).trimmed().toLongLong();
    return 0;
}

}  // namespace

OAuthTokenServer::OAuthTokenServer() {
    const ListeningSocket listening = listenOn(QStringLiteral("127.0.0.1"), 0, 8, "OAuth2 token server");
    listener_ = listening.socket;
    port_ = listening.port;
    thread_ = std::thread([this] { run(); });
}

OAuthTokenServer::~OAuthTokenServer() {
    // The flag makes waitReadable return within about 20 ms, so join() ends before the socket
    // closes.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

void OAuthTokenServer::addToken(const QString& token, const QString& user) {
    std::lock_guard lock(mutex_);
    users_.insert(token, user);
}

QString OAuthTokenServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1/token").arg(port_);
}

void OAuthTokenServer::run() {
    while (waitReadable(listener_, stopping_)) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        serve(client);
        ::close(client);
    }
}

// Answers the requests of one kept-alive connection until the client closes it.
void OAuthTokenServer::serve(int client) {
    QByteArray pending;
    char buffer[4096];
    for (;;) {
        const qsizetype headEnd = pending.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            // For example, a head ending at 40 with Content-Length 11 gives a total of 55 bytes;
            // fewer bytes mean reading on.
            const qsizetype total = headEnd + 4 + contentLength(pending.left(headEnd));
            if (pending.size() >= total) {
                const QByteArray reply = answer(pending.mid(headEnd + 4, total - headEnd - 4));
                // Removing the answered request keeps any next kept-alive request at the front of
                // the buffer.
                pending.remove(0, total);
                if (::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL) != reply.size()) return;
                continue;
            }
        }
        // The connection ends when the cap is passed, the server stops, or the client closes or
        // fails.
        if (pending.size() > MaxRequestBytes || !waitReadable(client, stopping_)) return;
        const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
        if (received <= 0) return;
        pending.append(buffer, received);
    }
}

QByteArray OAuthTokenServer::answer(const QByteArray& body) {
    ++requests_;
    // The form value is percent-decoded: "token=abc%2Bd" gives "abc+d".
    const QString token = QUrlQuery(QString::fromUtf8(body)).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    QJsonObject result;
    {
        std::lock_guard lock(mutex_);
        // Unknown tokens still get 200, with active false, which the oauth2 passdb's active_value
        // check rejects.
        if (users_.contains(token)) {
            result = {{"active", true}, {"username", users_.value(token)}};
        } else {
            result = {{"active", false}, {"error", "invalid_token"}, {"error_description", "The access token expired"}};
        }
    }
    const QByteArray json = QJsonDocument(result).toJson(QJsonDocument::Compact);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) +
           "\r\n\r\n" + json;
}

// Only ValidToken signs olga in; anna signs in with the given password.
DovecotWithTokens::DovecotWithTokens(const QString& annaPassword) {
    tokens.addToken(ValidToken, "olga");
    dovecot.useTokenServer(tokens.url());
    dovecot.addUser("anna", annaPassword);
    dovecot.addTokenUser("olga");
    dovecot.start();
}
