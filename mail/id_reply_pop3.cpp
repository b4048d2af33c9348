/*
 * Parses POP3 status lines. SeparatorPosition finds where the status token ends, and EndsReply
 * checks the character there to tell a continuation line from the last line. SetReply splits each
 * line into its status and text and, for "-ERR", lifts a bracketed response code off the text.
 */
#include "mail/id_reply_pop3.h"

namespace {

const QStringList kStatusTokens{QStringLiteral("+OK"), QStringLiteral("-ERR"), QStringLiteral("+")};
const QStringList kResponseCodes{QStringLiteral("IN-USE"), QStringLiteral("LOGIN-DELAY"), QStringLiteral("SYS/PERM"),
                                 QStringLiteral("SYS/TEMP"), QStringLiteral("AUTH")};

// Where the status token ends: the first space, unless a "-" comes before it;
// a leading "-" (of "-ERR") is not a separator.
qsizetype SeparatorPosition(const QString& line) {
    const qsizetype skipped = line.startsWith(u'-') ? 1 : 0;
    const qsizetype space = line.indexOf(u' ', skipped);
    const qsizetype hyphen = line.indexOf(u'-', skipped);
    // Examples: for "+OK-more" there is no space and the hyphen is at 3, so it returns 3. For
    // "-ERR no" the leading hyphen is skipped and the space at 4 wins. For "+OK" it returns the
    // size 3.
    if (space >= 0) return hyphen >= 0 && hyphen < space ? hyphen : space;
    return hyphen >= 0 ? hyphen : line.size();
}

// The status token of a line as written in the list, or empty when it is none of them.
QString StatusToken(const QString& line) {
    const QString token = line.left(SeparatorPosition(line));
    for (const QString& known : kStatusTokens)
        if (token.compare(known, Qt::CaseInsensitive) == 0) return known;
    return {};
}

bool IsResponseCode(const QString& word) {
    if (word.isEmpty()) return true;
    if (word.size() < 2 || !word.startsWith(u'[') || !word.endsWith(u']')) return false;
    for (const QString& code : kResponseCodes)
        if (word.mid(1).startsWith(code, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

bool TIdReplyPOP3::EndsReply(const QString& line) {
    const qsizetype separator = SeparatorPosition(line);
    return separator >= line.size() || line[separator] != u'-';
}

void TIdReplyPOP3::SetReply(const QStringList& lines) {
    Code.clear();
    Text.clear();
    ResponseCode.clear();
    bool laterToken = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Only the first line sets Code. A known token on a later line just blocks the "-ERR"
        // default, leaving Code empty.
        if (i == 0) Code = StatusToken(line);
        else if (!StatusToken(line).isEmpty()) laterToken = true;
        // A line with no separator yields empty text, because mid(size + 1) is past the end.
        Text.append(line.mid(SeparatorPosition(line) + 1));
    }
    // Example: the single line "hello" has no known token, so Code becomes "-ERR".
    if (Code.isEmpty() && !laterToken) Code = QStringLiteral("-ERR");
    if (Code != QLatin1String("-ERR")) return;
    for (QString& line : Text) {
        const qsizetype space = line.indexOf(u' ');
        const QString word = line.left(space < 0 ? line.size() : space);
        if (!IsResponseCode(word) || line.isEmpty()) continue;
        ResponseCode = word;
        line.remove(0, space < 0 ? line.size() : space + 1);
        break;
    }
}

QString TIdReplyPOP3::FormattedText() const {
    QString text;
    // Every line, the last included, ends with CR LF.
    for (const QString& line : Text) text += line + QStringLiteral("\r\n");
    return text;
}
