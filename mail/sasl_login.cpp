/*
 * Builds the SASL pieces the login sends: each mechanism's AUTH name, its initial response, the
 * answer to a later challenge, and the status read from an OAuth2 error challenge. Credentials go
 * in as UTF-8 and are refused when they hold the mechanism's separator byte, so no value can split
 * the response into extra fields.
 */
#include "mail/sasl_login.h"

#include "mail/mail_error.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Separates the fields of the XOAUTH2 and OAUTHBEARER responses.
constexpr char Separator = '\x01';

QByteArray utf8Without(const QString& text, char forbidden) {
    const QByteArray bytes = text.toUtf8();
    // Checked on the encoded bytes, which are exactly what goes into the response.
    if (bytes.contains(forbidden)) throw InvalidCredentialsError();
    return bytes;
}

// RFC 7628's saslname: "," and "=" are escaped in the authorisation identity.
QByteArray saslName(const QByteArray& user) {
    QByteArray escaped = user;
    // Escaping "=" first keeps the "=" of "=2C" from being escaped again: "a,b=c" becomes
    // "a=2Cb=3Dc".
    return escaped.replace("=", "=3D").replace(",", "=2C");
}

}  // namespace

QString saslMechanismName(LoginMethod method) {
    switch (method) {
    case LoginMethod::UserPass: return {};
    case LoginMethod::Plain: return QStringLiteral("PLAIN");
    case LoginMethod::XOAuth2: return QStringLiteral("XOAUTH2");
    case LoginMethod::OAuthBearer: return QStringLiteral("OAUTHBEARER");
    }
    return {};
}

QByteArray saslInitialResponse(LoginMethod method, const SaslCredentials& credentials) {
    switch (method) {
    case LoginMethod::UserPass: return {};
    case LoginMethod::Plain:
        // Empty authorisation identity, NUL, user, NUL, password.
        return '\0' + utf8Without(credentials.user, '\0') + '\0' + utf8Without(credentials.secret, '\0');
    case LoginMethod::XOAuth2:
        return "user=" + utf8Without(credentials.user, Separator) + Separator + "auth=Bearer " +
               utf8Without(credentials.secret, Separator) + Separator + Separator;
    case LoginMethod::OAuthBearer:
        // The GS2 header "n,a=user," followed by host, port and token fields, each ended by ^A,
        // with one more ^A closing the response.
        return "n,a=" + saslName(utf8Without(credentials.user, Separator)) + ',' + Separator + "host=" +
               utf8Without(credentials.host, Separator) + Separator + "port=" + QByteArray::number(credentials.port) +
               Separator + "auth=Bearer " + utf8Without(credentials.secret, Separator) + Separator + Separator;
    }
    return {};
}

QByteArray saslChallengeAnswer(LoginMethod method) {
    switch (method) {
    case LoginMethod::XOAuth2: return {};
    // Already in base64, unlike the initial responses, because this is the line as sent.
    case LoginMethod::OAuthBearer: return QByteArray(1, Separator).toBase64();
    default: return "*";
    }
}

QString saslErrorStatus(const QByteArray& challenge) {
    const QJsonValue status = QJsonDocument::fromJson(challenge).object().value(QLatin1String("status"));
    // The status may come as a JSON number or string, and both are returned as text; invalid JSON
    // or a missing status gives empty.
    return status.isDouble() ? QString::number(status.toInt()) : status.toString();
}
