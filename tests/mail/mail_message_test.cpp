/*
 * Tests how MailMessage::parseHeaders fills a message's fields from its raw header lines: folded
 * lines, raw 8-bit and encoded-word text, the Content-Type split into type, charset and boundary
 * with loose forms normalized, sender lists, and the defaults when a header is absent. processed
 * runs parseHeaders on a fresh message, so each check starts without earlier state. The last test
 * reuses one message and shows that clear drops the first message's date, content type and
 * boundary before the next parse.
 */
#include "mail/date_parser.h"
#include "mail/mail_message.h"
#include "mail/undeclared_text.h"
#include "support/pinned_time_zone.h"

#include <gtest/gtest.h>

namespace {

MailMessage processed(const QStringList& headers) {
    MailMessage msg;
    msg.headers = headers;
    msg.parseHeaders();
    return msg;
}

TEST(parseHeaders, HeaderLinesAsTheyCome) {
    // Only the first Subject line counts; the later SUBJECT line is ignored.
    EXPECT_EQ(processed({"Subject: Hello", "X: y", "SUBJECT: Other"}).subject, "Hello");
    EXPECT_EQ(processed({"Subject: Hello", "\tWorld"}).subject, "Hello World");
    // A space before the colon keeps the line from being read as a Subject header.
    EXPECT_EQ(processed({"Subject : Hello"}).subject, "");
    // Raw 8-bit header bytes: UTF-8 when they are valid UTF-8, else windows-1252.
    EXPECT_EQ(processed({undeclaredText("Subject: Caf\xC3\xA9 \xE2\x82\xAC")}).subject, "Café €");
    // The bytes E9 and 80 are not valid UTF-8, so the line is read as windows-1252, where they are
    // é and €.
    EXPECT_EQ(processed({undeclaredText("Subject: Caf\xE9 \x80")}).subject, "Café €");
    // Adjacent encoded words are joined without the space between them; the Q form's underscore
    // gives the space before World.
    EXPECT_EQ(processed({"Subject: =?UTF-8?B?SGVsbG8=?= =?UTF-8?Q?_World?="}).subject, "Hello World");
    // A server that sends body lines after TOP n 0: an indented first body line continues the last header.
    EXPECT_EQ(processed({"Subject: Hi", "  indented body"}).subject, "Hi indented body");
}

TEST(parseHeaders, ContentTypeCharsetAndBoundary) {
    // Charset and boundary parameters are taken out of the type, while others such as name or
    // format stay in it. "text" and "text plain" both become text/plain, and an empty parameter
    // between two semicolons is skipped. Charset defaults to us-ascii for text types and is empty
    // for others unless a charset parameter is given.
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
        {"text/plain; format=flowed ; charset=utf-8", "text/plain; format=flowed", "utf-8", ""},
        {"text; charset=utf-8", "text/plain", "utf-8", ""},
        {"text plain", "text/plain", "us-ascii", ""},
        {"multipart/mixed;; boundary=----=_Part_1.2", "multipart/mixed", "", "----=_Part_1.2"},
        {"multipart/alternative; boundary=b1", "multipart/alternative", "", "b1"},
        {"Multipart/Mixed;\tBOUNDARY=\"=_b 2\"; charset=x", "Multipart/Mixed", "x", "=_b 2"},
    };
    for (const Case& c : cases) {
        QStringList headers{"MIME-Version: 1.0"};
        if (c.contentType) headers << QString("Content-Type: ") + c.contentType;
        const MailMessage msg = processed(headers);
        EXPECT_EQ(msg.contentType, c.expectedType) << c.contentType;
        EXPECT_EQ(msg.charset, c.expectedCharset) << c.contentType;
        EXPECT_EQ(msg.boundaries.boundary(), c.expectedBoundary) << c.contentType;
        // count is 1 exactly when a boundary was found, and parentPart stays -1 for the top-level
        // message.
        EXPECT_EQ(msg.boundaries.count(), *c.expectedBoundary ? 1 : 0);
        EXPECT_EQ(msg.boundaries.parentPart(), -1);
    }
}

TEST(parseHeaders, OtherFieldsAndTheirDefaults) {
    const MailMessage msg = processed({
        "Message-ID: abc@host",
        "From: \"=?utf-8?Q?Jos=C3=A9?=\" <jose@host>, =?utf-8?Q?=22Ann=22_Lee?= <ann@host>",
        "Content-Transfer-Encoding:  Quoted-Printable ",
        "Content-Disposition: inline; filename=x.txt",
        "Content-Type: text/plain",
    });
    // A bare Message-ID gets angle brackets added.
    EXPECT_EQ(msg.messageId, "<abc@host>");
    ASSERT_EQ(msg.fromList.size(), 2);
    EXPECT_EQ(msg.fromList[0].name, QString::fromUtf16(u"José"));
    EXPECT_EQ(msg.fromList[0].address, "jose@host");
    // Of the decoded "Ann" Lee, only the quoted Ann becomes the name.
    EXPECT_EQ(msg.fromList[1].name, "Ann");
    // Surrounding spaces are trimmed and the value's case is kept.
    EXPECT_EQ(msg.contentTransferEncoding, "Quoted-Printable");
    EXPECT_EQ(msg.contentDisposition, "inline; filename=x.txt");
    // Without MIME-Version the message is plain text even with a Content-Type, and a missing Date
    // header leaves the empty date.
    EXPECT_EQ(msg.encoding, MessageEncoding::PlainText);
    EXPECT_EQ(msg.date, emptyDate());

    MailMessage bare = processed({"MIME-Version: 1.0"});
    // MIME-Version alone makes the message MIME.
    EXPECT_EQ(bare.encoding, MessageEncoding::Mime);
    EXPECT_EQ(bare.messageId, "");
    EXPECT_TRUE(bare.fromList.isEmpty());
    EXPECT_EQ(bare.from().name, "");
    EXPECT_EQ(bare.from().address, "");
    // Calling from() on the empty list leaves one empty entry in it, so the size goes from 0 to 1.
    EXPECT_EQ(bare.fromList.size(), 1);
}

TEST(parseHeaders, ClearLeavesNothingOfTheLastMessage) {
    // UTC is pinned so the +0000 date reads back as 14:05 whatever the host's zone is.
    const PinnedTimeZone utc("UTC0");
    MailMessage msg;
    msg.headers = {"Date: Tue, 3 Jul 2018 14:05:00 +0000", "Subject: first", "Content-Type: multipart/mixed; boundary=x"};
    msg.parseHeaders();
    EXPECT_EQ(msg.date.toString("yyyy-MM-dd HH:mm"), "2018-07-03 14:05");
    msg.clear();
    EXPECT_EQ(msg.encoding, MessageEncoding::Default);
    EXPECT_EQ(msg.contentType, "");
    msg.headers = {"Subject: second"};
    msg.parseHeaders();
    EXPECT_EQ(msg.date, emptyDate());
    // The empty date is midnight on 30 December 1899.
    EXPECT_EQ(msg.date.toString("yyyy-MM-dd HH:mm:ss.zzz"), "1899-12-30 00:00:00.000");
    EXPECT_EQ(msg.subject, "second");
    EXPECT_TRUE(msg.boundaries.isEmpty());
}

}  // namespace
