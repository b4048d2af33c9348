/*
 * Tests how TIdMessage::ProcessHeaders fills a message's fields from its raw Headers lines: folded
 * continuation lines, encoded words, the Content-Type split into type, charset and MIME boundary,
 * sender lists, and the defaults when a header is absent. Processed sets Headers on a fresh
 * message and runs ProcessHeaders, so each check starts without earlier state. The last test
 * instead reuses one message and shows that Clear between two messages drops the first one's date,
 * content type and boundary.
 */
#include "mail/date_parser.h"
#include "mail/id_message.h"
#include "mail/response_lines.h"
#include "support/pinned_time_zone.h"

#include <gtest/gtest.h>

namespace {

TIdMessage Processed(const QStringList& headers) {
    TIdMessage msg;
    msg.Headers = headers;
    msg.ProcessHeaders();
    return msg;
}

TEST(ProcessHeaders, HeaderLinesAsTheyCome) {
    // Only the first Subject line counts; the later SUBJECT line is ignored.
    EXPECT_EQ(Processed({"Subject: Hello", "X: y", "SUBJECT: Other"}).Subject, "Hello");
    // A line starting with a tab continues the header above, joined with one space: "Hello" and
    // "World" give "Hello World".
    EXPECT_EQ(Processed({"Subject: Hello", "\tWorld"}).Subject, "Hello World");
    // A space before the colon keeps the line from being read as a Subject header, so the field
    // stays empty.
    EXPECT_EQ(Processed({"Subject : Hello"}).Subject, "");
    // The byte 0xE9 is not 7-bit text and comes out as U+FFFD.
    EXPECT_EQ(Processed({BytesAs7Bit("Subject: Caf\xE9")}).Subject, QString::fromUtf16(u"Caf\uFFFD"));
    // Adjacent encoded words are joined without the space between them, and the Q form's
    // underscore gives the space before World.
    EXPECT_EQ(Processed({"Subject: =?UTF-8?B?SGVsbG8=?= =?UTF-8?Q?_World?="}).Subject, "Hello World");
    // A server that sends body lines after TOP n 0: an indented first body line continues the last header.
    EXPECT_EQ(Processed({"Subject: Hi", "  indented body"}).Subject, "Hi indented body");
}

TEST(ProcessHeaders, ContentTypeCharsetAndBoundary) {
    struct Case {
        const char* contentType;  // nullptr: no Content-Type header
        const char* expectedType;
        const char* expectedCharset;
        const char* expectedBoundary;
    } cases[] = {
        {nullptr, "text/plain", "us-ascii", ""},
        {"text/plain; charset=\"koi8-r\"", "text/plain", "koi8-r", ""},
        {"text/html", "text/html", "us-ascii", ""},
        {"application/pdf; name=a.pdf", "application/pdf; name=a.pdf", "", ""},
        {"text/plain; format=flowed ; charset=utf-8", "text/plain; format=flowed; ; charset=utf-8", "us-ascii", ""},
        {"multipart/alternative; boundary=b1", "multipart/alternative", "", "b1"},
        {"Multipart/Mixed;\tBOUNDARY=\"=_b 2\"; charset=x", "Multipart/Mixed", "x", "=_b 2"},
    };
    for (const Case& c : cases) {
        QStringList headers{"MIME-Version: 1.0"};
        if (c.contentType) headers << QString("Content-Type: ") + c.contentType;
        const TIdMessage msg = Processed(headers);
        EXPECT_EQ(msg.ContentType, c.expectedType) << c.contentType;
        EXPECT_EQ(msg.CharSet, c.expectedCharset) << c.contentType;
        EXPECT_EQ(msg.MIMEBoundary.Boundary(), c.expectedBoundary) << c.contentType;
        // Count is 1 exactly when a boundary was found and 0 otherwise, and ParentPart stays -1
        // for the top-level message.
        EXPECT_EQ(msg.MIMEBoundary.Count(), *c.expectedBoundary ? 1 : 0);
        EXPECT_EQ(msg.MIMEBoundary.ParentPart(), -1);
    }
}

TEST(ProcessHeaders, OtherFieldsAndTheirDefaults) {
    const TIdMessage msg = Processed({
        "Message-ID: abc@host",
        "From: \"=?utf-8?Q?Jos=C3=A9?=\" <jose@host>, =?utf-8?Q?=22Ann=22_Lee?= <ann@host>",
        "Content-Transfer-Encoding:  Quoted-Printable ",
        "Content-Disposition: inline; filename=x.txt",
        "Content-Type: text/plain",
    });
    // A bare Message-ID gets angle brackets added.
    EXPECT_EQ(msg.MsgId, "<abc@host>");
    ASSERT_EQ(msg.FromList.size(), 2);
    EXPECT_EQ(msg.FromList[0].Name, QString::fromUtf16(u"José"));
    EXPECT_EQ(msg.FromList[0].Address, "jose@host");
    // Of the decoded "Ann" Lee, only the quoted Ann becomes the name.
    EXPECT_EQ(msg.FromList[1].Name, "Ann");
    // The value's surrounding spaces are trimmed and its case is kept.
    EXPECT_EQ(msg.ContentTransferEncoding, "Quoted-Printable");
    EXPECT_EQ(msg.ContentDisposition, "inline; filename=x.txt");
    // Without MIME-Version the message counts as plain text even with a Content-Type, and a
    // missing Date header leaves the empty date.
    EXPECT_EQ(msg.Encoding, mePlainText);
    EXPECT_EQ(msg.Date, EmptyDate());

    TIdMessage bare = Processed({"MIME-Version: 1.0"});
    // MIME-Version alone makes the message MIME.
    EXPECT_EQ(bare.Encoding, meMIME);
    EXPECT_EQ(bare.MsgId, "");
    EXPECT_TRUE(bare.FromList.isEmpty());
    EXPECT_EQ(bare.From().Name, "");
    EXPECT_EQ(bare.From().Address, "");
    // Calling From() on the empty list leaves one empty entry in it, so the size goes from 0 to 1.
    EXPECT_EQ(bare.FromList.size(), 1);
}

TEST(ProcessHeaders, ClearLeavesNothingOfTheLastMessage) {
    // The time zone is pinned to UTC so the +0000 date reads back as 14:05 whatever the host's
    // zone is.
    const PinnedTimeZone utc("UTC0");
    TIdMessage msg;
    msg.Headers = {"Date: Tue, 3 Jul 2018 14:05:00 +0000", "Subject: first", "Content-Type: multipart/mixed; boundary=x"};
    msg.ProcessHeaders();
    EXPECT_EQ(msg.Date.toString("yyyy-MM-dd HH:mm"), "2018-07-03 14:05");
    msg.Clear();
    EXPECT_EQ(msg.Encoding, meDefault);
    EXPECT_EQ(msg.ContentType, "");
    msg.Headers = {"Subject: second"};
    msg.ProcessHeaders();
    EXPECT_EQ(msg.Date, EmptyDate());
    // The empty date is midnight on 30 December 1899.
    EXPECT_EQ(msg.Date.toString("yyyy-MM-dd HH:mm:ss.zzz"), "1899-12-30 00:00:00.000");
    EXPECT_EQ(msg.Subject, "second");
    EXPECT_TRUE(msg.MIMEBoundary.IsEmpty());
}

}  // namespace
