/*
 * Builds the text of a check's balloon from the mailboxes' results. It writes one line for each
 * mailbox whose result is a count or a connection error, then one line for each unseen message up
 * to a limit, and joins the lines with carriage returns. Summary lines are flattened to one line
 * and cut with an ellipsis. The whole text is cut again to what a balloon holds, and neither cut
 * leaves half a surrogate pair at the end.
 */
#include "app/balloon_text.h"

#include "settings/catalogue_texts.h"

#include <QStringList>

namespace {
constexpr int BalloonMaxLength = 255;
constexpr int SummaryMaxLength = 48;
constexpr QChar LineSeparator = u'\r';
const QString Ellipsis = QStringLiteral("\u2026");

// `text` cut to `length` characters, one less where the last would be half a surrogate pair.
QString leftWhole(const QString& text, qsizetype length) {
    if (text.size() <= length) return text;
    // With a length of 48 and a high surrogate at index 47, only 47 code units are kept, so the
    // pair's low half is not orphaned.
    return text.left(text.at(length - 1).isHighSurrogate() ? length - 1 : length);
}

QString oneLine(QString text) {
    // Controls and line or paragraph separators become spaces, and simplified() then collapses
    // runs of whitespace and trims the ends, so "Re:\r\n  hi" becomes "Re: hi".
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = u' ';
    }
    return text.simplified();
}
}  // namespace

QString balloonText(const QList<MailboxCheck>& mailboxes, const LanguageCatalogue& catalogue) {
    QStringList lines;
    for (const MailboxCheck& mailbox : mailboxes) {
        if (mailbox.line == BalloonLine::Count)
            lines << mailbox.name + QStringLiteral(": ") + QString::number(mailbox.count()) + u' ' +
                         catalogue.text(Texts::Menu::messages);
        else if (mailbox.line == BalloonLine::ConnectionError)
            lines << mailbox.name + QStringLiteral(": ") + catalogue.text(Texts::Mailbox::Error7);
    }
    int named = 0;
    for (const MailboxCheck& mailbox : mailboxes)
        for (const MessageSummary& summary : mailbox.unseen)
            if (named++ < MailboxChecker::MaxSummaries) lines << summaryLine(summary);
    return lines.join(LineSeparator);
}

QString summaryLine(const MessageSummary& summary) {
    const QString from = oneLine(summary.from);
    const QString subject = oneLine(summary.subject);
    // When one part is empty no ": " is added, so a message without a sender shows its subject
    // alone.
    const QString line = from.isEmpty() || subject.isEmpty() ? from + subject : from + QStringLiteral(": ") + subject;
    if (line.size() <= SummaryMaxLength) return line;
    // One less than the limit leaves room for the ellipsis: a 60-character line becomes 47
    // characters plus "…", which is 48.
    return leftWhole(line, SummaryMaxLength - 1) + Ellipsis;
}

QString balloonShownText(const QString& text) { return leftWhole(text, BalloonMaxLength); }
