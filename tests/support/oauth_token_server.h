#pragma once

#include "support/dovecot_server.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// The OAuth2 endpoint that tells whether a token is active (RFC 7662), which
// Dovecot's oauth2 passdb asks about each token, on 127.0.0.1 and a port of
// its own. A token added with addToken() is active for its user; any other is
// answered as an expired one: {"active":false,"error":"invalid_token",...}.
//
//   OAuthTokenServer tokens;
//   tokens.addToken("ya29.valid", "olga");
//   dovecot.useTokenServer(tokens.url());
class OAuthTokenServer {
public:
    OAuthTokenServer();
    ~OAuthTokenServer();
    OAuthTokenServer(const OAuthTokenServer&) = delete;
    OAuthTokenServer& operator=(const OAuthTokenServer&) = delete;

    void addToken(const QString& token, const QString& user);
    QString url() const;
    // How many tokens were asked about.
    int requests() const { return requests_; }

private:
    void run();
    void serve(int client);
    QByteArray answer(const QByteArray& body);

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    QMap<QString, QString> users_;  // token -> user
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
};

// Dovecot on loopback where "anna" signs in with a password (USER/PASS, AUTH
// PLAIN) and "olga" with the OAuth2 token ValidToken (XOAUTH2, OAUTHBEARER),
// each with an empty Maildir; started.
struct DovecotWithTokens {
    static inline const QString ValidToken = QStringLiteral("ya29.valid-token");

    explicit DovecotWithTokens(const QString& annaPassword);

    OAuthTokenServer tokens;
    DovecotServer dovecot;
};
