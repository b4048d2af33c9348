#pragma once

#include "app/mailbox_check.h"
#include "settings/language_catalogue.h"

#include <QList>
#include <QString>

// The balloon of a check: a line per mailbox ("Work: 3 message(s)", "Home:
// Connection error"), then sender and subject of up to five unseen messages
// over all mailboxes; lines separated by carriage returns.
QString balloonText(const QList<MailboxCheck>& mailboxes, const LanguageCatalogue& catalogue);

// An unseen message's line: "sender: subject" on one line, control
// characters blanked (a subject cannot add lines of its own), cut to 48
// characters so five of them fit beside the mailboxes' lines.
QString summaryLine(const MessageSummary& summary);

// The text a balloon can hold: its first 255 characters, without splitting a character in two.
QString balloonShownText(const QString& text);
