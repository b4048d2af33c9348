#pragma once

#include <QByteArray>
#include <QString>

// How a client signs in: USER and PASS, or AUTH with a SASL mechanism.
enum class LoginMethod { UserPass, Plain, XOAuth2, OAuthBearer };

// The mechanism's name as CAPA lists it and AUTH sends it ("XOAUTH2"); empty for USER and PASS.
QString saslMechanismName(LoginMethod method);

// What a SASL mechanism needs to build its response.
struct SaslCredentials {
    QString user;
    QString secret;  // the password for PLAIN, the access token for the OAuth2 mechanisms
    QString host;
    quint16 port = 0;
};

// The client's first response, before base64: PLAIN as RFC 4616 writes it
// (no authorisation identity), XOAUTH2 as Google and Microsoft document it,
// OAUTHBEARER as RFC 7628 does. Text goes in UTF-8. Throws
// InvalidCredentialsError when a value holds a character the mechanism uses
// as a separator (NUL for PLAIN, ^A for the OAuth2 ones).
QByteArray saslInitialResponse(LoginMethod method, const SaslCredentials& credentials);

// The line that answers a challenge after the initial response, as sent. For
// the OAuth2 mechanisms that challenge carries the server's error and the
// answer lets it finish with its refusal (XOAUTH2: empty; OAUTHBEARER: ^A in
// base64). PLAIN expects none: the answer cancels the exchange ("*").
QByteArray saslChallengeAnswer(LoginMethod method);

// The "status" of an OAuth2 error challenge (decoded JSON such as
// {"status":"401","schemes":"bearer"}); empty when it has none.
QString saslErrorStatus(const QByteArray& challenge);
