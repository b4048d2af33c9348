/*
 * Checks the SASL helpers without a server: the initial response each mechanism builds from
 * SaslCredentials, the refusal of values that hold a mechanism's separator, the answer given to a
 * server challenge, and the status read from a token error.
 */
#include "mail/mail_error.h"
#include "mail/sasl_login.h"
#include "support/exception_message.h"

#include <gtest/gtest.h>

namespace {

TEST(SaslLogin, InitialResponsesAsEachMechanismWritesThem) {
    // The fields are login, secret, host and port. Only OAUTHBEARER puts the host and port into
    // its response.
    const SaslCredentials anna{"anna", "pässword", "pop.example.org", 995};
    const SaslCredentials escaped{"a=b,c@example.org", "ya29.token", "pop.gmail.com", 995};
    const std::tuple<LoginMethod, SaslCredentials, QByteArray> cases[] = {
        {LoginMethod::Plain, anna, QByteArray("\0anna\0p\xc3\xa4ssword", 15)},
        {LoginMethod::XOAuth2, escaped, "user=a=b,c@example.org\x01" "auth=Bearer ya29.token\x01\x01"},
        {LoginMethod::OAuthBearer, escaped,
         "n,a=a=3Db=2Cc@example.org,\x01host=pop.gmail.com\x01port=995\x01" "auth=Bearer ya29.token\x01\x01"},
    };
    for (const auto& [method, credentials, expected] : cases)
        EXPECT_EQ(saslInitialResponse(method, credentials), expected) << saslMechanismName(method).toStdString();
}

TEST(SaslLogin, ValuesHoldingTheMechanismsSeparatorsAreRefused) {
    // QString::fromLatin1 with an explicit length is what keeps the embedded NUL in the value.
    const std::pair<LoginMethod, SaslCredentials> cases[] = {
        {LoginMethod::Plain, {QString::fromLatin1("an\0na", 5), "pw", "h", 1}},
        {LoginMethod::Plain, {"anna", QString::fromLatin1("p\0w", 3), "h", 1}},
        {LoginMethod::XOAuth2, {"anna", "tok\x01" "auth=Bearer other", "h", 1}},
        {LoginMethod::OAuthBearer, {"an\x01na", "token", "h", 1}},
    };
    for (const auto& [method, credentials] : cases)
        EXPECT_EQ(messageOf<InvalidCredentialsError>([&] { saslInitialResponse(method, credentials); }),
                  "The login or password holds a character that this sign-in method cannot send.");
}

TEST(SaslLogin, ChallengeAnswersAndTokenErrors) {
    // The answer to an error challenge is empty for XOAUTH2, base64 of a single 0x01 byte for
    // OAUTHBEARER, and "*" for PLAIN.
    EXPECT_EQ(saslChallengeAnswer(LoginMethod::XOAuth2), "");
    EXPECT_EQ(saslChallengeAnswer(LoginMethod::OAuthBearer), "AQ==");
    EXPECT_EQ(saslChallengeAnswer(LoginMethod::Plain), "*");
    // A status given as a string or as a number yields its text. A missing status, text that is
    // not JSON, or empty input yields "".
    const std::pair<QByteArray, QString> errors[] = {
        {R"({"status":"401","schemes":"bearer","scope":"https://mail.google.com/"})", "401"},
        {R"({"status":"invalid_token"})", "invalid_token"},
        {R"({"status":400})", "400"},
        {R"({"schemes":"bearer"})", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& [challenge, status] : errors) EXPECT_EQ(saslErrorStatus(challenge), status) << challenge.constData();
}

}  // namespace
