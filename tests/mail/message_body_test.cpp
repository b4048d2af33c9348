/*
 * Drives the message reader end to end. readMessage and readMessageBody take lines from a
 * ResponseLines source and split MIME, uuencoded, xxencoded and BinHex content into TextPart and
 * AttachmentPart entries. They also fill the body, the reader text and the truncation flag.
 * WireLines replays a raw RETR response under the connection's line rules, while fixture files go
 * through StreamResponseLines. Every case compares the parts through describe, and the wire cases
 * also check that reading stopped right after the end marker.
 */
#include "mail/message_body.h"
#include "mail/message_decoders.h"
#include "mail/reader_text.h"
#include "mail/stream_response_lines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using LineMode = ResponseLines::LineMode;

// A RETR response as the connection reads it: lines end at LF (text) or CR LF
// (binary), ".." loses a dot, "." ends it; lines past the end stay unread.
class WireLines : public ResponseLines {
public:
    explicit WireLines(QByteArray wire) : wire_(std::move(wire)) {}

    // Text mode ends a line at LF and strips one CR before it. Binary mode ends a line only at CR
    // LF, so a lone LF stays inside the line. The length check runs after the CR is stripped, so a
    // line of exactly 16384 bytes still passes.
    bool readLine(QByteArray& line, LineMode mode) override {
        const bool text = mode == LineMode::Text;
        qsizetype end = text ? wire_.indexOf('\n', pos_) : wire_.indexOf("\r\n", pos_);
        // A missing terminator means the wire ran out before the end marker, so it fails like a
        // closed connection.
        if (end < 0) throw NetworkError("Connection Closed Gracefully.");
        const qsizetype next = end + (text ? 1 : 2);
        if (text && end > pos_ && wire_[end - 1] == '\r') --end;
        if (end - pos_ > 16384) throw NetworkError("Max line length exceeded.");
        line = wire_.mid(pos_, end - pos_);
        // The position moves past the end marker before it is recognised, so unread() then starts
        // at the next reply.
        pos_ = next;
        if (line == ".") {
            line.clear();
            return false;
        }
        // Only one leading dot is removed, so "..." becomes "..".
        if (line.startsWith("..")) line.remove(0, 1);
        return true;
    }
    // The tests compare this to the reply placed after the end marker, which shows that the reader
    // consumed exactly one response.
    QByteArray unread() const { return wire_.mid(pos_); }

private:
    QByteArray wire_;
    qsizetype pos_ = 0;
};

// A message written with LF line ends, "<LF>" for a lone LF and "<NUL>" for a zero byte, as sent on the wire.
QByteArray wire(const char* message) {
    QByteArray wire(message);
    // "\n" is replaced first so that the later "<LF>" stays a lone LF. The order of the
    // replacements matters.
    wire.replace("\n", "\r\n").replace("<LF>", "\n").replace("<NUL>", QByteArray(1, '\0'));
    // The following reply is appended so that a reader that reads past "." leaves the wrong
    // remainder.
    return wire + ".\r\n+OK next reply\r\n";
}

// The header of a message on the wire, processed, so that its body can be read with limits of a test's own.
void readHeader(ResponseLines& lines, MailMessage& msg) {
    QByteArray line;
    while (lines.readLine(line, LineMode::Text) && !line.isEmpty()) msg.headers.append(QString::fromLatin1(line));
    msg.parseHeaders();
}

// A multipart/mixed message with boundary b1 around `body`.
QByteArray multipart(const char* body) {
    return QByteArray("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n\n") + body;
}

// Builds "kind | type | charset | transfer | file name | parent", then the extra headers, then
// either the text lines joined by " / " or the size of the stored file. A part that is neither a
// TextPart nor an AttachmentPart makes the reference cast throw std::bad_cast.
QString describe(const MessagePart& part) {
    QStringList fields = {part.contentType, part.charset, part.contentTransfer, part.fileName,
                          QString::number(part.parentPart)};
    if (!part.extraHeaders.isEmpty()) fields << part.extraHeaders.join(u',');
    if (const auto* text = dynamic_cast<const TextPart*>(&part)) return "text | " + fields.join(" | ") + " | " + text->body.join(" / ");
    const auto& attachment = dynamic_cast<const AttachmentPart&>(part);
    return "attachment | " + fields.join(" | ") + " | " + QString::number(QFileInfo(attachment.storedPathName()).size()) + " bytes";
}

QStringList describeParts(const MailMessage& msg) {
    QStringList parts;
    for (const auto& part : msg.parts) parts << describe(*part);
    return parts;
}

// A default-built Expected means no parts, an empty body, no reader text and not single-part MIME.
struct Expected {
    QStringList parts;
    QStringList body;
    QStringList readerText;
    bool singlePart = false;
};

void expectMessage(const MailMessage& msg, const Expected& expected) {
    EXPECT_EQ(describeParts(msg), expected.parts);
    EXPECT_EQ(msg.body, expected.body);
    EXPECT_EQ(readerText(msg), expected.readerText);
    EXPECT_EQ(msg.isSinglePartMime, expected.singlePart);
}

// Attachment files go to a temporary folder of the test's own, so what stays behind shows.
class MessageBodyTest : public ::testing::Test {
protected:
    // TMPDIR is saved first and redirected, so attachment files land in temp_ where TemporaryFiles
    // can count them. TearDown puts the saved value back.
    void SetUp() override {
        savedTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", savedTemp_); }
    QStringList TemporaryFiles() const { return QDir(temp_.path()).entryList(QDir::Files); }
    QString temporaryPath(const QString& name) const { return temp_.filePath(name); }

private:
    QTemporaryDir temp_;
    QByteArray savedTemp_;
};

// In these expectations a parent of -1 marks a top-level part and 0 points at the first part. A
// multipart container appears as a text part that keeps its own preamble as its body.
TEST_F(MessageBodyTest, FixtureMessages) {
    const QString plainText = "The report is attached.";
    const QString preamble = "This is a multi-part message in MIME format.";
    const QStringList bounceText = {"This is the mail system at host mx.example.net.",
                                    "",
                                    "I'm sorry to have to inform you that your message could not",
                                    "be delivered to one or more recipients.",
                                    "",
                                    "<bob@example.com>: host mail.example.com said: 550 5.1.1 User unknown"};
    struct Case {
        const char* file;
        Expected expected;
    } cases[] = {
        // Of an alternative the plain text alone is shown.
        {"alternative_qp_utf8_and_html.eml",
         {{"text | text/plain; charset=UTF-8 | UTF-8 | quoted-printable |  | -1 | Café at noon? The menu says crème "
           "brûlée and a very long line that the sender folded. / Ana",
           "text | text/html; charset=UTF-8 | UTF-8 | quoted-printable |  | -1 | <p>Café at noon?</p>"},
          {},
          {"Café at noon? The menu says crème brûlée and a very long line that the sender folded.", "Ana"}}},
        {"nested_mixed_with_pdf.eml",
         {{"text | multipart/alternative; boundary=\"inner\" |  |  |  | -1 | ",
           "text | text/plain; charset=UTF-8 | UTF-8 | quoted-printable |  | 0 | " + plainText,
           "text | text/html; charset=UTF-8 | UTF-8 |  |  | 0 | <p>" + plainText + "</p>",
           "attachment | application/pdf; name=\"report.pdf\" |  | base64 | q4_final_.pdf | -1 | 83 bytes"},
          {preamble, "Between the inner close and the next outer part.", "Epilogue line."},
          {plainText}}},
        {"attachment_only.eml",
         {{"attachment | application/octet-stream; name=\"data.bin\" |  | base64 | data.bin | -1 | 6 bytes"},
          {preamble},
          {preamble}}},
        // A part without a Content-Type header is plain text.
        {"part_kinds_and_charsets.eml",
         {{"text | text/plain |  | 7bit |  | -1 | A part without a Content-Type header.",
           "attachment | text/plain |  |  | log.txt | -1 | 34 bytes",
           "text | text/plain |  | 8bit | résumé.txt | -1 | X-Note=kept | Inline text with a file name: café"},
          {},
          {"A part without a Content-Type header.", "Inline text with a file name: café"}}},
        {"bounce_first_part_without_header.eml",
         {{"text | text/plain |  |  |  | -1 | " + bounceText.join(" / "),
           "attachment | message/delivery-status |  |  |  | -1 | 111 bytes",
           "text | text/rfc822-headers |  |  |  | -1 | From: ana@example.org / Subject: Lunch"},
          {"This is a MIME-encapsulated message."},
          bounceText + QStringList{"From: ana@example.org", "Subject: Lunch"}}},
        {"plain_with_uuencoded_block.eml",
         {{"attachment |  |  | UUE | cat.txt | -1 | 3 bytes"},
          {"First paragraph.", "Second paragraph."},
          {"First paragraph.", "Second paragraph."}}},
        // Boundary lines with transport padding, an unquoted boundary with "=", empty
        // parameters, and an inner multipart that the outer boundary closes.
        {"boundaries_padded_unquoted_and_unclosed.eml",
         {{"text | multipart/alternative; boundary=inner |  |  |  | -1 | ",
           "text | text/plain; charset=utf-8 | utf-8 |  |  | 0 | Plain text.",
           "text | text/html; charset=utf-8 | utf-8 |  |  | 0 | <p>HTML text.</p>",
           "text | text/plain;; charset=utf-8 | utf-8 |  |  | -1 | Second part."},
          {"Preamble."},
          {"Plain text.", "Second part."}}},
        {"single_part_in_unknown_transfer_encoding.eml", {{}, {"Crème brûlée at noon."}, {"Crème brûlée at noon."}, true}},
        {"parts_with_bare_text_type.eml",
         {{"text | text/plain |  | 7-bit |  | -1 | Written as \"text\".",
           "text | text/plain; charset=utf-8 | utf-8 | plain |  | -1 | Written as \"text plain\"."},
          {},
          {"Written as \"text\".", "Written as \"text plain\"."}}},
        // Text that names no charset: UTF-8 where it is valid UTF-8, else windows-1252.
        {"undeclared_utf8_and_windows_1252.eml",
         {{"text | text/plain |  | 8bit |  | -1 | Crème brûlée for everyone.",
           "text | text/plain |  | 8bit |  | -1 | “Quoted” costs 5 € — café"},
          {},
          {"Crème brûlée for everyone.", "“Quoted” costs 5 € — café"}}},
        {"single_part_without_charset.eml", {{}, {"café"}, {"café"}, true}},
        {"plain_without_mime_version.eml", {{}, {"café"}, {"café"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The fixture directory comes from a build-time macro joined with the file name by
        // string-literal concatenation.
        QFile file(QStringLiteral(PENDRAKE_FIXTURES_DIR "/") + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        StreamResponseLines lines(file);
        MailMessage msg;
        readMessage(msg, lines);
        expectMessage(msg, c.expected);
    }
}

// Each message goes through wire(), so it ends with CR LF lines, the end marker and a following
// reply.
TEST_F(MessageBodyTest, LineRulesOnTheWire) {
    struct Case {
        const char* name;
        QByteArray message;
        Expected expected;
    } cases[] = {
        {"boundary lines differing in more than case and trailing blanks are data",
         multipart("--b1\nContent-Type: text/plain\n\none\n--b1x\n-b1\n --b1\n--b1 -\n--B1 \t\nContent-Type: text/plain\n\n"
                   "two\n--B1-- \n"),
         {{"text | text/plain |  |  |  | -1 | one / --b1x / -b1 /  --b1 / --b1 -", "text | text/plain |  |  |  | -1 | two"},
          {},
          {"one", "--b1x", "-b1", " --b1", "--b1 -", "two"}}},
        {"an outer closing boundary ends the unclosed inner multiparts too",
         multipart("--b1\nContent-Type: multipart/alternative; boundary=b2\n\n--b2\nContent-Type: text/plain\n\ninner\n"
                   "--b1--\nepilogue\n"),
         {{"text | multipart/alternative; boundary=b2 |  |  |  | -1 | ", "text | text/plain |  |  |  | 0 | inner"},
          {"epilogue"},
          {"inner"}}},
        {"in a digest a part without a header is a message",
         "MIME-Version: 1.0\nContent-Type: multipart/digest; boundary=d\n\n--d\n\nSubject: first\n\nHello.\n--d\n"
         "Content-Type: text/plain\n\nA note.\n--d--\n",
         {{"attachment | message/rfc822 |  |  |  | -1 | 26 bytes", "text | text/plain |  |  |  | -1 | A note."},
          {},
          {"A note."}}},
        {"an alternative without plain text shows its HTML as text",
         multipart("--b1\nContent-Type: multipart/alternative; boundary=b2\n\n--b2\nContent-Type: text/plain\n\n \n"
                   "--b2\nContent-Type: text/html\n\n<p>Hello &amp; <b>welcome</b></p><p>Bye</p>\n--b2\n"
                   "Content-Type: text/calendar\n\nBEGIN:VCALENDAR\n--b2--\n--b1--\n"),
         {{"text | multipart/alternative; boundary=b2 |  |  |  | -1 | ", "text | text/plain |  |  |  | 0 |  ",
           "text | text/html |  |  |  | 0 | <p>Hello &amp; <b>welcome</b></p><p>Bye</p>",
           "text | text/calendar |  |  |  | 0 | BEGIN:VCALENDAR"},
          {},
          {"Hello & welcome", "", "Bye"}}},
        {"the preamble of an inner multipart is not shown",
         multipart("--b1\nContent-Type: multipart/related; boundary=b2\n\nThis is a multi-part message.\n--b2\n"
                   "Content-Type: text/plain\n\ninner\n--b2--\n--b1--\n"),
         {{"text | multipart/related; boundary=b2 |  |  |  | -1 | This is a multi-part message.",
           "text | text/plain |  |  |  | 0 | inner"},
          {},
          {"inner"}}},
        {"one trailing empty line is dropped, of two one stays",
         multipart("--b1\nContent-Type: text/plain\n\none\n\n--b1\nContent-Type: text/plain\n\ntwo\n\n\n--b1--\n"),
         {{"text | text/plain |  |  |  | -1 | one", "text | text/plain |  |  |  | -1 | two / "}, {}, {"one", "two", ""}}},
        {"lone LF in an 8bit part breaks lines, a dot-stuffed line loses its dot",
         multipart("--b1\nContent-Type: text/plain\nContent-Transfer-Encoding: 8bit\n\na<LF>b\r<LF>..c\n--b1--\n"),
         {{"text | text/plain |  | 8bit |  | -1 | a / b / .c"}, {}, {"a", "b", ".c"}}},
        {"U+0000 ends a text part",
         multipart("--b1\nContent-Type: text/plain; charset=utf-8\n\nbefore<NUL>after\nmore\n--b1--\n"),
         {{"text | text/plain; charset=utf-8 | utf-8 |  |  | -1 | before"}, {}, {"before"}}},
        {"a boundary that never comes leaves every line in Body",
         multipart("no\n--b2\nparts\n"),
         {{}, {"no", "--b2", "parts"}, {"no", "--b2", "parts"}}},
        {"a part without its closing boundary runs to the end",
         multipart("--b1\nContent-Type: text/plain\n\nopen\nend\n"),
         {{"text | text/plain |  |  |  | -1 | open / end"}, {}, {"open", "end"}}},
        {"the end marker inside a part header ends the message",
         multipart("pre\n--b1\nContent-Type: text/plain\n"),
         {{}, {"pre"}, {"pre"}}},
        {"folded part headers, spaces around the colon",
         multipart("--b1\nContent-Type : text/plain;\n\tcharset=\"iso-8859-1\"\nContent-Disposition:  attachment\n"
                   "\n\xE9\n--b1--\n"),
         {{"attachment | text/plain; charset=\"iso-8859-1\" | iso-8859-1 |  |  | -1 | 3 bytes"}, {}, {}}},
        {"a plain message with a Base64 body is one text",
         "Content-Transfer-Encoding: base64\n\naGVs\nbG8=\n",
         {{}, {"hello"}, {"hello"}, true}},
        {"a quoted-printable body with a boundary parameter stops there; the rest is dropped",
         "Content-Type: text/plain; boundary=zz\nContent-Transfer-Encoding: quoted-printable\n\nhel=\nlo\n--zz\nafter\n"
         "..\n",
         {{}, {"hello"}, {"hello"}, true}},
        {"a MIME text body in an unknown encoding is read as it is",
         "MIME-Version: 1.0\nContent-Type: text/plain; boundary=zz\nContent-Transfer-Encoding: 7-bit\n\nab\ncd\n--zz\nc\n",
         {{}, {"ab", "cd"}, {"ab", "cd"}, true}},
        {"another body in an unknown encoding stays an attachment",
         "MIME-Version: 1.0\nContent-Type: application/pdf\nContent-Transfer-Encoding: x-zip\n\nab\n",
         {{"attachment | application/pdf |  | x-zip |  | -1 | 2 bytes"}, {}, {}, true}},
        {"a single HTML part is shown as text",
         "MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n\n<html><head><style>p{}</style></head>\n"
         "<body><p>Caf&eacute;</p></body></html>\n",
         {{}, {"<html><head><style>p{}</style></head>", "<body><p>Caf&eacute;</p></body></html>"}, {"Café"}, true}},
        {"an encoded non-multipart MIME body with a boundary parameter starts at its first line",
         "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8; boundary=zz\nContent-Transfer-Encoding: base64\n\n"
         "Y2Fmw6k=\n",
         {{"text | text/plain; charset=utf-8; boundary=zz | utf-8 | base64 |  | -1 | café"}, {}, {"café"}}},
        {"such a body naming no charset is ISO-8859-1, like any part",
         "MIME-Version: 1.0\nContent-Type: text/plain; boundary=zz\nContent-Transfer-Encoding: quoted-printable\n\n"
         "caf=E9\n",
         {{"text | text/plain; boundary=zz |  | quoted-printable |  | -1 | caf\u00E9"}, {}, {"caf\u00E9"}}},
        {"the first line of such a body, dot-stuffed on the wire, loses one dot only and never ends the message",
         "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8; boundary=zz\n"
         "Content-Transfer-Encoding: quoted-printable\n\n..\n...a\n",
         {{"text | text/plain; charset=utf-8; boundary=zz | utf-8 | quoted-printable |  | -1 | . / ..a"}, {}, {".", "..a"}}},
        {"an xxencoded block is recorded as such",
         "Subject: x\n\nbegin 644 fox.txt\nhJ4VZ653pOKBf647mPrRi64NjS0-eRKpkQm-jRaJm65FcNG-gMLdt64FjNm2V\n1Eq3o\n+\nEND \n"
         "after\n",
         {{"attachment |  |  | XXE | fox.txt | -1 | 48 bytes"}, {"after"}, {"after"}}},
        {"an empty first line ends a uuencoded block at once",
         "Subject: x\n\nbegin 644 cat.txt\n\n#0V%T\nend\n",
         {{"attachment |  |  | UUE | cat.txt | -1 | 0 bytes"}, {"#0V%T", "end"}, {"#0V%T", "end"}}},
        {"BinHex content is an attachment",
         "MIME-Version: 1.0\nContent-Type: application/mac-binhex40; name=hello.txt\n\n"
         "(This file must be converted with BinHex 4.0)\n"
         ":#@KPE'a[,R4iG!\"849K8G(4iG!#3\"4X!N!5VpNKPE'a[,#\"#D@j)CAJKN!#3!%'\n3#JUI9!!!:\n",
         {{"attachment | application/mac-binhex40; name=hello.txt |  | binhex40 | hello.txt | -1 | 27 bytes"},
          {},
          {},
          true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // constData() stops at the first zero byte, which is why "<NUL>" stands for the zero byte
        // in the message text.
        WireLines lines(wire(c.message.constData()));
        MailMessage msg;
        readMessage(msg, lines);
        expectMessage(msg, c.expected);
        // Every case, including those that stop keeping data early, must consume up to and
        // including the end marker.
        EXPECT_EQ(lines.unread(), "+OK next reply\r\n");
    }
}

TEST_F(MessageBodyTest, AHeaderEndingOnTheEndMarkerLeavesTheBodyEmpty) {
    // The header runs into the end marker with no blank line, so there is no body at all even
    // though a boundary is declared.
    WireLines lines(wire("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n"));
    MailMessage msg;
    readMessage(msg, lines);
    expectMessage(msg, {});
    EXPECT_EQ(lines.unread(), "+OK next reply\r\n");
}

// The first uuencoded block completes before each failure. Its part and the body line before it
// must survive the exception.
TEST_F(MessageBodyTest, FailuresKeepTheCompletedParts) {
    const QByteArray before = "Subject: x\n\nfirst\nbegin 644 ok.txt\n#0V%T\nend\n";
    struct Case {
        const char* name;
        QByteArray rest;
        const char* error;
    } cases[] = {
        {"unrecognised uuencoding", "begin 600 bad.bin\n~abc\nend\n", "Unrecognized UUE encoding scheme."},
        {"a line over 16384 bytes", QByteArray(16385, 'x') + "\n", "Max line length exceeded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WireLines lines(wire((before + c.rest).constData()));
        MailMessage msg;
        try {
            readMessage(msg, lines);
            ADD_FAILURE() << "no error";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(describeParts(msg), QStringList{"attachment |  |  | UUE | ok.txt | -1 | 3 bytes"});
        EXPECT_EQ(msg.body, QStringList{"first"});
        EXPECT_EQ(TemporaryFiles().size(), 1);  // the failed part's file is gone already
        // Clearing the message deletes the file of the completed attachment as well.
        msg.clear();
        EXPECT_EQ(TemporaryFiles(), QStringList());
    }
}

TEST_F(MessageBodyTest, AnAttachmentFileThatCannotBeCreatedFailsTheRetrieval) {
    // The attachment file is created from a template built from TMPDIR, the process id and XXXXXX.
    // A missing directory makes that creation fail with the system's error text.
    qputenv("TMPDIR", "/nonexistent-pendrake-temp");
    WireLines lines(wire("Subject: x\n\nbegin 644 cat.txt\n#0V%T\nend\n"));
    MailMessage msg;
    try {
        readMessage(msg, lines);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot create file \"/nonexistent-pendrake-temp/pendrake-attachment-%1-XXXXXX\". "
                                                  "No such file or directory")
                                       .arg(getpid()));
    }
    // The part whose file could not be created is never added.
    EXPECT_TRUE(msg.parts.empty());
}

TEST_F(MessageBodyTest, AttachmentsLiveInPrivateTemporaryFilesUntilReleased) {
    QFile file(QStringLiteral(PENDRAKE_FIXTURES_DIR "/nested_mixed_with_pdf.eml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    StreamResponseLines lines(file);
    MailMessage msg;
    readMessage(msg, lines);
    ASSERT_EQ(msg.parts.size(), 4u);
    const auto& attachment = dynamic_cast<const AttachmentPart&>(*msg.parts[3]);
    const QString path = attachment.storedPathName();
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj"));
    // Masks away the owner and user read/write bits. Any bit left over, such as group or other
    // access or execute, fails the comparison.
    EXPECT_EQ(stored.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                       QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_FALSE(attachment.blocked);
    // Exactly one file exists, and it is the one the attachment points to.
    EXPECT_EQ(TemporaryFiles(), QStringList{QFileInfo(path).fileName()});
    msg.clear();
    EXPECT_EQ(TemporaryFiles(), QStringList());
}

// Beyond the limits the rest of the response is read and dropped, so the next reply stays in step.
TEST_F(MessageBodyTest, WhatIsKeptStopsAtTheLimits) {
    // The first limit counts each kept line as its length plus one. For example, with 8, "abc"
    // reaches 4 and "def" reaches 8, which still fits, while "ghi" would reach 12, so it is
    // dropped and truncated is set. The second limit caps the number of parts.
    struct Case {
        const char* name;
        QByteArray message;
        BodyLimits limits;
        QStringList parts;
        QStringList body;
        bool truncated;
    } cases[] = {
        {"plain lines up to the limit", "Subject: x\n\nabc\ndef\nghi\n", {8, 10}, {}, {"abc", "def"}, true},
        {"exactly the limit", "Subject: x\n\nabc\ndef\n", {8, 10}, {}, {"abc", "def"}, false},
        {"a text part cut, the parts after it dropped",
         multipart("--b1\nContent-Type: text/plain\n\nabc\ndef\n--b1\nContent-Type: text/plain\n\nlater\n--b1--\n"),
         {6, 10}, {"text | text/plain |  |  |  | -1 | abc"}, {}, true},
        {"more parts than the limit",
         multipart("--b1\n\none\n--b1\n\ntwo\n--b1\n\nthree\n--b1--\n"), {100, 2},
         {"text | text/plain |  |  |  | -1 | one", "text | text/plain |  |  |  | -1 | two"}, {}, true},
        {"a single part without line breaks",
         "MIME-Version: 1.0\nContent-Transfer-Encoding: quoted-printable\n\n" + QByteArray("0123456789=\n").repeated(20),
         {50, 10}, {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WireLines lines(wire(c.message.constData()));
        MailMessage msg;
        // The header is read here so that readMessageBody can be called with the case's own limits
        // instead of the defaults.
        readHeader(lines, msg);
        readMessageBody(msg, lines, c.limits);
        EXPECT_EQ(describeParts(msg), c.parts);
        EXPECT_EQ(msg.body, c.body);
        EXPECT_EQ(msg.truncated, c.truncated);
        EXPECT_EQ(lines.unread(), "+OK next reply\r\n");
    }
}

TEST_F(MessageBodyTest, ABodyBeyondTheResponseLimitEndsTheReadingWithAnError) {
    // One hundred lines of six bytes each run past the third limit of 300.
    WireLines lines(wire("Subject: x\n\nbegin 644 a.bin\n" + QByteArray("MYWJC\n").repeated(100)));
    MailMessage msg;
    readHeader(lines, msg);
    try {
        // The third value is a limit on the response itself. Crossing it raises
        // MessageTooLongError instead of setting truncated.
        readMessageBody(msg, lines, {100, 10, 300});
        ADD_FAILURE() << "no error";
    } catch (const MessageTooLongError& error) {
        EXPECT_EQ(error.message(), "Max message size exceeded.");
    }
    EXPECT_EQ(TemporaryFiles(), QStringList());  // the part being read is released with its file
}

TEST_F(MessageBodyTest, ALongerTextKeepsEightMegabytesOfIt) {
    const QByteArray line = QByteArray(78, 'x') + "\r\n";
    // Each line is 80 bytes on the device: 78 characters plus CR LF. Nine mebibytes divided by 80
    // gives 117964 lines.
    QByteArray message = "Subject: big\r\n\r\n" + line.repeated(9 * 1024 * 1024 / line.size());
    QBuffer device(&message);
    device.open(QIODevice::ReadOnly);
    StreamResponseLines lines(device);
    MailMessage msg;
    readMessage(msg, lines);
    EXPECT_TRUE(msg.truncated);
    // StreamResponseLines strips CR LF, so each line costs 78 + 1 = 79 against the text limit, and
    // the kept count is that limit divided by 79.
    EXPECT_EQ(msg.body.size(), BodyLimits().textCharacters / (line.size() - 1));
    // The rest of the message is still read, so the device ends up fully drained.
    EXPECT_TRUE(device.atEnd());
}

// Each attachment's file is closed once written: more attachments than the
// process may have open files still read.
TEST_F(MessageBodyTest, ManyAttachmentsNeedNoOpenFileEach) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // At most 256 descriptors may be open, far fewer than the 1100 attachments below.
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QByteArray message = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n\n";
    for (int i = 0; i < 1100; ++i) message += "--b1\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nYWJj\n";
    message += "--b1--\n";
    WireLines lines(wire(message.constData()));
    MailMessage msg;
    EXPECT_NO_THROW(readMessage(msg, lines));
    // The limit is restored before the checks, so a failed expectation cannot leave the process
    // starved of descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(msg.parts.size(), 1100u);
    // Each attachment still has its own file, even though none of them is held open.
    EXPECT_EQ(TemporaryFiles().size(), 1100);
    msg.clear();
    EXPECT_EQ(TemporaryFiles(), QStringList());
}

// Only this user's regular files named as the program names them, whose process no longer runs.
TEST_F(MessageBodyTest, FilesLeftByAKilledProgramAreRemoved) {
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    // Linux hands out process ids below pid_max, so this id names a process that cannot be
    // running.
    const QString gone = QString::fromLatin1(pidMax.readAll().trimmed());  // never the id of a running process
    const QString running = QString::number(getpid());
    const QStringList names = {"pendrake-attachment-" + gone + "-a1B2c3", "pendrake-attachment-" + running + "-a1B2c3",
                               "pendrake-attachment-abc-a1B2c3", "pendrake-attachment-a1B2c3", "other-" + gone + "-a1B2c3"};
    for (const QString& name : names) {
        QFile file(temporaryPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString target = temporaryPath("other-" + gone + "-a1B2c3");
    // The symlink has the program's name pattern and a pid that no longer runs. It is kept because
    // it is not a regular file.
    ASSERT_TRUE(QFile::link(target, temporaryPath("pendrake-attachment-" + gone + "-link00")));
    removeLeftAttachmentFiles();
    // QDir::System is added so that the symlink is listed whether or not its target still
    // resolves.
    QStringList kept = QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::System);
    // Of the names created, only the regular file with the program's prefix and the pid that
    // cannot be running is expected to be gone.
    QStringList expected = {"other-" + gone + "-a1B2c3", "pendrake-attachment-" + gone + "-link00",
                            "pendrake-attachment-" + running + "-a1B2c3", "pendrake-attachment-a1B2c3",
                            "pendrake-attachment-abc-a1B2c3"};
    kept.sort();
    expected.sort();
    EXPECT_EQ(kept, expected);
}

}  // namespace
