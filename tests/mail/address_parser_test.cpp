/*
 * Checks the lenient address-header splitter and the name unquoter against a table of inputs.
 * entries seeds the result list with a stale entry before parsing, so every expected string also
 * proves that parseAddressList replaces the list rather than appending; the empty expectations
 * show it is cleared even when nothing parses. Each entry is shown as [name|address], joined by
 * spaces.
 */
#include "mail/address_parser.h"

#include <gtest/gtest.h>

namespace {

QString entries(const char* value) {
    // The stale entry must never survive into any expected output.
    EmailAddressList list{{"stale", "stale@host"}};
    parseAddressList(QString::fromUtf8(value), list);
    QStringList shown;
    for (const EmailAddress& item : list) shown << "[" + item.name + "|" + item.address + "]";
    return shown.join(u' ');
}

// Quoted commas stay in the name, unquoted ones split entries, comments and group names are
// dropped, and an unterminated quote yields no entry at all.
TEST(parseAddressList, SplitsAndParsesAsTheLenientRulesSay) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"John Doe <john@host>", "[John Doe|john@host]"},
        {"\"Doe, John\" <john@host>", "[Doe, John|john@host]"},
        {"Doe, John <john@host>", "[|Doe] [John|john@host]"},
        {"john@host (John Doe)", "[|john@host]"},
        {"john@host (Doe, John)", "[|john@host]"},
        {"John (Johnny) Doe <john@host>", "[John Doe|john@host]"},
        {"<john@host>", "[|john@host]"},
        {"john@host", "[|john@host]"},
        {"  john@host", "[|john@host]"},
        {"<user@example.com>", "[|user@example.com]"},
        {"user@mail.example.com", "[|user@mail.example.com]"},
        {"John <john.q.doe @ mail. host>", "[John|john.q.doe @mail.host]"},
        {"John Doe", "[John |]"},
        {"Group: a@host, b@host;", "[|a@host] [|b@host]"},
        {"Group: a@host, b@host; c@host", "[|a@host] [|b@host] [|c@host]"},
        {"Undisclosed recipients:;", ""},
        {"<>", "[|]"},
        {"", ""},
        {" \t ", ""},
        {", ,", ""},
        {"\"John 'The Man' Doe\" <john@host>", "[John 'The Man' Doe|john@host]"},
        {"\"John \\\"Q\\\" Doe\" <john@host>", "[John \\\"Q\\\" Doe|john@host]"},
        {"\"=?utf-8?Q?Jos=C3=A9?=\" <jose@host>", "[=?utf-8?Q?Jos=C3=A9?=|jose@host]"},
        {"John <john@host> (at@work)", "[John|john@host]"},
        {"John <john@host> x@y", "[Johnx@y|john@host]"},
        {"a@host, \"b, c\" <d@host>, (x, y) e@host", "[|a@host] [b, c|d@host] [|e@host]"},
        {"Jo\"hn\" <john@host>", "[John|john@host]"},
        {"\"unterminated <john@host>", ""},
        {"((nested) comment) john@host", "[|john@host]"},
        {"john@host (unclosed", "[|john@hostunclosed]"},
        {"trailing\\", "[|trailing\\]"},
    };
    // Streaming the input names the failing case.
    for (const Case& c : cases) EXPECT_EQ(entries(c.value), c.expected) << c.value;
}

TEST(unquoteName, TakesTheTextBetweenTheFirstTwoQuotes) {
    EXPECT_EQ(unquoteName("\"John Doe\" extra"), "John Doe");
    // An opening quote without a closing one is dropped, and text not starting with a quote comes
    // back unchanged.
    EXPECT_EQ(unquoteName("\"open"), "open");
    EXPECT_EQ(unquoteName("John \"Q\""), "John \"Q\"");
    EXPECT_EQ(unquoteName(""), "");
}

}  // namespace
