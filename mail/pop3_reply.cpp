/*
 * Parses POP3 status lines into a Pop3Reply. The helpers find where a line's status token ends and
 * recognise status and response-code words. endsReply uses the same separator to spot continuation
 * lines, and setReply fills status, text and responseCode from all of a reply's lines.
 */
#include "mail/pop3_reply.h"

namespace {

// Matched case-insensitively but returned in this spelling, so a line starting "+ok" yields "+OK".
const QStringList kStatusTokens{QStringLiteral("+OK"), QStringLiteral("-ERR"), QStringLiteral("+")};
// Matched as prefixes of the word after its opening bracket.
const QStringList kResponseCodes{QStringLiteral("IN-USE"), QStringLiteral("LOGIN-DELAY"), QStringLiteral("SYS/PERM"),
                                 QStringLiteral("SYS/TEMP"), QStringLiteral("AUTH")};

// Where the status token ends: the first space, unless a "-" comes before it;
// a leading "-" (of "-ERR") is not a separator.
qsizetype separatorPosition(const QString& line) {
    const qsizetype skipped = line.startsWith(u'-') ? 1 : 0;
    const qsizetype space = line.indexOf(u' ', skipped);
    const qsizetype hyphen = line.indexOf(u'-', skipped);
    // Examples: "+OK-more" gives 3 (the hyphen), "-ERR bad" skips its leading hyphen and gives 4,
    // and "+OK" gives its size.
    if (space >= 0) return hyphen >= 0 && hyphen < space ? hyphen : space;
    return hyphen >= 0 ? hyphen : line.size();
}

// The status token of a line as written in the list, or empty when it is none of them.
QString statusToken(const QString& line) {
    const QString token = line.left(separatorPosition(line));
    for (const QString& known : kStatusTokens)
        if (token.compare(known, Qt::CaseInsensitive) == 0) return known;
    return {};
}

bool isResponseCode(const QString& word) {
    if (word.isEmpty()) return true;
    if (word.size() < 2 || !word.startsWith(u'[') || !word.endsWith(u']')) return false;
    for (const QString& code : kResponseCodes)
        if (word.mid(1).startsWith(code, Qt::CaseInsensitive)) return true;
    return false;
}

}  // namespace

bool Pop3Reply::endsReply(const QString& line) {
    const qsizetype separator = separatorPosition(line);
    // A line with no separator at all, such as "+OK", ends the reply.
    return separator >= line.size() || line[separator] != u'-';
}

void Pop3Reply::setReply(const QStringList& lines) {
    status.clear();
    text.clear();
    responseCode.clear();
    bool laterToken = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // Only the first line decides the status; a token on a later line only stops the fall-back
        // to "-ERR" below.
        if (i == 0) status = statusToken(line);
        else if (!statusToken(line).isEmpty()) laterToken = true;
        // A line without a separator adds an empty text line, since mid then starts past its end.
        text.append(line.mid(separatorPosition(line) + 1));
    }
    if (status.isEmpty() && !laterToken) status = QStringLiteral("-ERR");
    if (status != QLatin1String("-ERR")) return;
    // Only -ERR replies carry a response code: the first text line starting with one loses it and
    // the space after it, so "-ERR [IN-USE] locked" gives "[IN-USE]" and "locked".
    for (QString& line : text) {
        const qsizetype space = line.indexOf(u' ');
        const QString word = line.left(space < 0 ? line.size() : space);
        if (!isResponseCode(word) || line.isEmpty()) continue;
        responseCode = word;
        line.remove(0, space < 0 ? line.size() : space + 1);
        break;
    }
}

QString Pop3Reply::formattedText() const {
    QString formatted;
    for (const QString& line : text) formatted += line + QStringLiteral("\r\n");
    return formatted;
}
