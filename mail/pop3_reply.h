#pragma once

#include <QString>
#include <QStringList>

// One POP3 reply: its status ("+OK", "-ERR", "+" or empty), its text lines
// (the status token and one separator removed) and, for "-ERR", a bracketed
// response code taken off the text ("[AUTH]", "[IN-USE]", ...).
class Pop3Reply {
public:
    QString status;
    QStringList text;
    QString responseCode;

    // Whether a status line ends the reply: a hyphen right after the status
    // token ("+OK-more") makes it a continuation line.
    static bool endsReply(const QString& line);
    // Rebuilds the reply from all its status lines.
    void setReply(const QStringList& lines);
    // The text lines, each followed by CR LF: the message of a refused reply.
    QString formattedText() const;
};
