/*
 * Checks how messageLines turns a message into display lines. Text parts come first. If the
 * message was cut, a blank line, a notice and another blank line follow. Each attachment then gets
 * one line.
 */
#include "settings/catalogue_texts.h"
#include "reader/message_lines.h"

#include <gtest/gtest.h>

namespace {

// Each helper appends to msg.parts, so the calls build the message in the order they are made.
void addText(MailMessage& msg, const QStringList& lines) {
    auto text = std::make_unique<TextPart>();
    text->contentType = "text/plain";
    text->body = lines;
    msg.parts.push_back(std::move(text));
}

void addAttachment(MailMessage& msg, const QString& contentType, const QString& name, qint64 size) {
    auto attachment = std::make_unique<AttachmentPart>();
    attachment->contentType = contentType;
    attachment->fileName = name;
    attachment->size = size;
    msg.parts.push_back(std::move(attachment));
}

TEST(messageLines, TextThenACutLineThenTheAttachments) {
    const LanguageCatalogue english;
    MailMessage msg;
    addText(msg, {"Hello."});
    EXPECT_EQ(messageLines(msg, english), QStringList({"Hello."}));

    // The type shows in lower case without its parameters, and sizes are whole kilobytes rounded
    // down: 2560 bytes is 2 KB, 100 bytes 0 KB. An attachment with no type and no name shows
    // application/octet-stream alone.
    addAttachment(msg, "Application/PDF; name=\"a.pdf\"", "a.pdf", 2560);
    addAttachment(msg, "", "", 100);
    msg.truncated = true;
    EXPECT_EQ(messageLines(msg, english),
              QStringList({"Hello.", "", "This message is too long: the rest of it is not shown.", "",
                           "Attachment: a.pdf (application/pdf, 2 KB)", "Attachment: application/octet-stream (0 KB)"}));

    // With no text part and no cut, the attachment line comes first with no blank line before it.
    MailMessage onlyFiles;
    addAttachment(onlyFiles, "image/png", "p.png", 1024);
    EXPECT_EQ(messageLines(onlyFiles, english), QStringList({"Attachment: p.png (image/png, 1 KB)"}));
}

}  // namespace
