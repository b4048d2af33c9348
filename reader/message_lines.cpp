/*
 * Builds the reader's lines for a message. These are its text, a cut notice after a blank line
 * when the message was truncated, and one line per attachment part. The attachment lines are set
 * off by a blank line only when something precedes them.
 */
#include "reader/message_lines.h"

#include "mail/header_values.h"
#include "mail/reader_text.h"
#include "settings/catalogue_texts.h"
#include "reader/reader_formats.h"

namespace {

// "Attachment: report.pdf (application/pdf, 83 KB)"; a file without a name
// shows its media type alone.
QString attachmentLine(const AttachmentPart& attachment, const LanguageCatalogue& catalogue) {
    QString type = headerMainValue(attachment.contentType).toLower();
    // A part with no Content-Type is shown as application/octet-stream.
    if (type.isEmpty()) type = QStringLiteral("application/octet-stream");
    const QString size = sizeText(attachment.size);
    // Example: an 85000-byte report.pdf gives "report.pdf (application/pdf, 83 KB)", since
    // 85000/1024 rounds to 83.
    const QString described = attachment.fileName.isEmpty() ? type + QStringLiteral(" (") + size + u')'
                                                             : attachment.fileName + QStringLiteral(" (") + type +
                                                                   QStringLiteral(", ") + size + u')';
    return catalogue.text(Texts::Reader::Attachment) + u' ' + described;
}

}  // namespace

QStringList messageLines(const MailMessage& msg, const LanguageCatalogue& catalogue) {
    QStringList lines = readerText(msg);
    if (msg.truncated) lines << QString() << catalogue.text(Texts::Reader::TextCut);
    QStringList attachments;
    // Only parts that are AttachmentPart objects add a line.
    for (const auto& part : msg.parts)
        if (const auto* attachment = dynamic_cast<const AttachmentPart*>(part.get()))
            attachments << attachmentLine(*attachment, catalogue);
    if (!attachments.isEmpty() && !lines.isEmpty()) lines << QString();
    return lines + attachments;
}
