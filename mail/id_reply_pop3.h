#pragma once

#include <QString>
#include <QStringList>

// One POP3 reply: its status ("+OK", "-ERR", "+" or empty), its text lines
// (the status token and one separator removed) and, for "-ERR", a bracketed
// response code taken off the text ("[AUTH]", "[IN-USE]", ...).
class TIdReplyPOP3 {
public:
    QString Code;
    QStringList Text;
    QString ResponseCode;

    // Whether a status line ends the reply: a hyphen right after the status
    // token ("+OK-more") makes it a continuation line.
    static bool EndsReply(const QString& line);
    // Rebuilds the reply from all its status lines.
    void SetReply(const QStringList& lines);
    // The text lines, each followed by CR LF: the message of a refused reply.
    QString FormattedText() const;
};
