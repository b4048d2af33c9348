/*
 * Checks that failureText turns each kind of NetworkError into the single line a user reads. A
 * socket code gets its text, or keeps its number when it has none. A server reply drops its
 * bracketed tag and its line breaks, as the cases expect. failureOf adds the mailbox name.
 */
#include "mail/mail_error.h"
#include "reader/failure_text.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(FailureTextTest, NetworkFailuresReadAsPeopleReadThemOnOneLine) {
    struct Case {
        std::shared_ptr<NetworkError> error;
        const char* shown;
    } cases[] = {
        {std::make_shared<SocketError>(10061), "Connection refused"},
        {std::make_shared<SocketError>(11001), "Host not found"},
        {std::make_shared<SocketError>(10999), "Socket Error # 10999"},  // a code without a text keeps its number
        {std::make_shared<ReplyError>("[AUTH] Authentication failed.\r\n"), "Authentication failed"},
        {std::make_shared<ReplyError>("mailbox locked\r\n"), "mailbox locked"},
        {std::make_shared<ReplyError>("first line\r\n\r\n  second line \r\n"), "first line second line"},
        {std::make_shared<ReadTimeoutError>(), "Read timed out"},
        {std::make_shared<TlsHandshakeError>(), "SSL negotiation failed"},
        {std::make_shared<ReplyError>("Try later...\r\n"), "Try later..."},
    };
    // The error's what() goes into the failure message, so a mismatch names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(failureText(*c.error), c.shown) << c.error->what();
    // failureOf puts the mailbox name after the text in parentheses, here "Work" after the refused
    // connection.
    EXPECT_EQ(failureOf("Work", SocketError(10061)), "Connection refused (Work)");
}

}  // namespace
