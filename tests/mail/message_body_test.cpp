#include "mail/message_body.h"
#include "mail/message_decoders.h"
#include "mail/reader_text.h"
#include "mail/stream_response_lines.h"
#include "mail/undeclared_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using LineMode = ResponseLines::LineMode;

// A RETR response as the connection reads it: lines end at LF (text) or CR LF
// (binary), ".." loses a dot, "." ends it; lines past the end stay unread.
class WireLines : public ResponseLines {
public:
    explicit WireLines(QByteArray wire) : wire_(std::move(wire)) {}

    bool readLine(QByteArray& line, LineMode mode) override {
        const bool text = mode == LineMode::Text;
        qsizetype end = text ? wire_.indexOf('\n', pos_) : wire_.indexOf("\r\n", pos_);
        if (end < 0) throw NetworkError("Connection Closed Gracefully.");
        const qsizetype next = end + (text ? 1 : 2);
        if (text && end > pos_ && wire_[end - 1] == '\r') --end;
        if (end - pos_ > 16384) throw NetworkError("Max line length exceeded.");
        line = wire_.mid(pos_, end - pos_);
        pos_ = next;
        if (line == ".") {
            line.clear();
            return false;
        }
        if (line.startsWith("..")) line.remove(0, 1);
        return true;
    }
    QByteArray unread() const { return wire_.mid(pos_); }

private:
    QByteArray wire_;
    qsizetype pos_ = 0;
};

// Reads a header and, when an empty line ends it, the body, as a retrieval does.
void retrieve(ResponseLines& lines, MailMessage& msg) {
    msg.clear();
    QByteArray line;
    while (lines.readLine(line, LineMode::Text)) {
        if (line.isEmpty()) {
            msg.parseHeaders();
            readMessageBody(msg, lines);
            return;
        }
        msg.headers.append(undeclaredText(line));
    }
    msg.parseHeaders();
}

// A message written with LF line ends, "<LF>" for a lone LF and "<NUL>" for a zero byte, as sent on the wire.
QByteArray wire(const char* message) {
    QByteArray wire(message);
    wire.replace("\n", "\r\n").replace("<LF>", "\n").replace("<NUL>", QByteArray(1, '\0'));
    return wire + ".\r\n+OK next reply\r\n";
}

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
    void SetUp() override {
        savedTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", savedTemp_); }
    QStringList TemporaryFiles() const { return QDir(temp_.path()).entryList(QDir::Files); }

private:
    QTemporaryDir temp_;
    QByteArray savedTemp_;
};

TEST_F(MessageBodyTest, FixtureMessages) {
    const QString plainText = "The report is attached.";
    const QString preamble = "This is a multi-part message in MIME format.";
    struct Case {
        const char* file;
        Expected expected;
    } cases[] = {
        {"alternative_qp_utf8_and_html.eml",
         {{"text | text/plain; charset=UTF-8 | UTF-8 | quoted-printable |  | -1 | Café at noon? The menu says crème "
           "brûlée and a very long line that the sender folded. / Ana",
           "text | text/html; charset=UTF-8 | UTF-8 | quoted-printable |  | -1 | <p>Café at noon?</p>"},
          {},
          {"Café at noon? The menu says crème brûlée and a very long line that the sender folded.", "Ana",
           "<p>Café at noon?</p>"}}},
        {"nested_mixed_with_pdf.eml",
         {{"text | multipart/alternative; boundary=\"inner\" |  |  |  | -1 | ",
           "text | text/plain; charset=UTF-8 | UTF-8 | quoted-printable |  | 0 | " + plainText,
           "text | text/html; charset=UTF-8 | UTF-8 |  |  | 0 | <p>" + plainText + "</p>",
           "attachment | application/pdf; name=\"report.pdf\" |  | base64 | q4_final_.pdf | -1 | 83 bytes"},
          {preamble, "Between the inner close and the next outer part.", "Epilogue line."},
          {plainText, "<p>" + plainText + "</p>"}}},
        {"attachment_only.eml",
         {{"attachment | application/octet-stream; name=\"data.bin\" |  | base64 | data.bin | -1 | 6 bytes"},
          {preamble},
          {preamble}}},
        {"part_kinds_and_charsets.eml",
         {{"attachment | text/plain |  | 7bit |  | -1 | 39 bytes",
           "attachment | text/plain |  |  | log.txt | -1 | 34 bytes",
           "text | text/plain |  | 8bit | résumé.txt | -1 | X-Note=kept | Inline text with a file name: café"},
          {},
          {"Inline text with a file name: café"}}},
        {"plain_with_uuencoded_block.eml",
         {{"attachment |  |  | UUE | cat.txt | -1 | 3 bytes"},
          {"First paragraph.", "Second paragraph."},
          {"First paragraph.", "Second paragraph."}}},
        {"single_part_without_charset.eml", {{}, {"caf\uFFFD"}, {"caf\uFFFD"}, true}},
        {"plain_without_mime_version.eml", {{}, {"caf\uFFFD"}, {"caf\uFFFD"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(QStringLiteral(PENDRAKE_FIXTURES_DIR "/") + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        StreamResponseLines lines(file);
        MailMessage msg;
        retrieve(lines, msg);
        expectMessage(msg, c.expected);
    }
}

TEST_F(MessageBodyTest, LineRulesOnTheWire) {
    const char* mixed = "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n\n";
    const auto multipart = [&](const char* body) { return QByteArray(mixed) + body; };
    struct Case {
        const char* name;
        QByteArray message;
        Expected expected;
    } cases[] = {
        {"boundary lines differing in more than case are data",
         multipart("--b1\nContent-Type: text/plain\n\none\n--b1 \n--b1x\n-b1\n--B1\nContent-Type: text/plain\n\ntwo\n"
                   "--B1--\n"),
         {{"text | text/plain |  |  |  | -1 | one / --b1  / --b1x / -b1", "text | text/plain |  |  |  | -1 | two"},
          {},
          {"one", "--b1 ", "--b1x", "-b1", "two"}}},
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
        {"a MIME text body in an unknown encoding is an attachment",
         "MIME-Version: 1.0\nContent-Type: text/plain; boundary=zz\nContent-Transfer-Encoding: x-zip\n\nab\n--zz\nc\n",
         {{"attachment | text/plain; boundary=zz |  | x-zip |  | -1 | 2 bytes"}, {}, {}, true}},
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
        WireLines lines(wire(c.message.constData()));
        MailMessage msg;
        retrieve(lines, msg);
        expectMessage(msg, c.expected);
        EXPECT_EQ(lines.unread(), "+OK next reply\r\n");
    }
}

TEST_F(MessageBodyTest, AHeaderEndingOnTheEndMarkerLeavesTheBodyEmpty) {
    WireLines lines(wire("MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b1\n"));
    MailMessage msg;
    retrieve(lines, msg);
    expectMessage(msg, {});
    EXPECT_EQ(lines.unread(), "+OK next reply\r\n");
}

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
            retrieve(lines, msg);
            ADD_FAILURE() << "no error";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(describeParts(msg), QStringList{"attachment |  |  | UUE | ok.txt | -1 | 3 bytes"});
        EXPECT_EQ(msg.body, QStringList{"first"});
        EXPECT_EQ(TemporaryFiles().size(), 1);  // the failed part's file is gone already
        msg.clear();
        EXPECT_EQ(TemporaryFiles(), QStringList());
    }
}

TEST_F(MessageBodyTest, AnAttachmentFileThatCannotBeCreatedFailsTheRetrieval) {
    qputenv("TMPDIR", "/nonexistent-pendrake-temp");
    WireLines lines(wire("Subject: x\n\nbegin 644 cat.txt\n#0V%T\nend\n"));
    MailMessage msg;
    try {
        retrieve(lines, msg);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& error) {
        EXPECT_EQ(error.message(),
                  "Cannot create file \"/nonexistent-pendrake-temp/pendrake-attachment-XXXXXX\". No such file or directory");
    }
    EXPECT_TRUE(msg.parts.empty());
}

TEST_F(MessageBodyTest, AttachmentsLiveInPrivateTemporaryFilesUntilReleased) {
    QFile file(QStringLiteral(PENDRAKE_FIXTURES_DIR "/nested_mixed_with_pdf.eml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    StreamResponseLines lines(file);
    MailMessage msg;
    retrieve(lines, msg);
    ASSERT_EQ(msg.parts.size(), 4u);
    const auto& attachment = dynamic_cast<const AttachmentPart&>(*msg.parts[3]);
    const QString path = attachment.storedPathName();
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(stored.readAll().startsWith("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj"));
    EXPECT_EQ(stored.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                       QFileDevice::WriteUser),
              QFileDevice::Permissions());
    EXPECT_FALSE(attachment.blocked);
    EXPECT_EQ(TemporaryFiles(), QStringList{QFileInfo(path).fileName()});
    msg.clear();
    EXPECT_EQ(TemporaryFiles(), QStringList());
}

}  // namespace
