/*
 * Deletes the checked rows' messages over POP3, learns which rows the servers really removed, and
 * renumbers the rows that are left. Rows are walked in order, with one session for each run of
 * rows from the same mailbox. A DELE is sent only after the message's header still shows the
 * listed Message-ID. The DELEs of a session count only once its QUIT is accepted.
 */
#include "ui/reader/deleting_pass.h"

#include "ui/reader/mailbox_connection.h"

DeleteOutcome DeletingPass::run(const QList<ReaderRow>& rows, const CheckedRow& checked) {
    DeleteOutcome outcome;
    // Every row starts as not removed; only endSession sets entries true.
    outcome.removed.fill(false, rows.size());
    runWithConnection(ReaderMode::Deleting,
                      [&](MailboxConnection& connection) { deleteRows(connection, rows, checked, outcome); });
    return outcome;
}

void DeletingPass::deleteRows(MailboxConnection& connection, const QList<ReaderRow>& rows, const CheckedRow& checked,
                              DeleteOutcome& outcome) {
    Pop3Client& client = connection.client;
    QString current;
    QList<int> marked;  // rows whose DELE the open session accepted
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Lets queued events run, so a Cancel can clear state_.reading; every row after that is
        // skipped.
        processMessages();
        if (!state_.reading || !checked(i)) continue;
        const ReaderRow& row = rows[i];
        state_.error = false;
        if (row.mailbox != current) {
            endSession(connection, marked, outcome);
            current = row.mailbox.trimmed();
            attempt(current, [&] {
                connection.configure(context_.settings.mailbox(current, MailboxKeys::PortDefaultForReader));
                client.connect();
            });
            if (state_.error) continue;
            logEvent(current, QStringLiteral("Connected"));
        }
        if (!attempt(current, [&] { client.retrieveHeader(row.number, connection.message); })) continue;
        // A different ID means the server's numbering moved since the listing, so that message is
        // left alone.
        if (connection.message.messageId != row.messageId) continue;
        logEvent(current, QStringLiteral("Deleting ") + row.messageId);
        bool accepted = false;
        attempt(current, [&] { accepted = client.deleteMessage(row.number); });
        if (accepted) marked.append(int(i));
    }
    endSession(connection, marked, outcome);
    // Logged once, for the last mailbox the pass touched; an empty current means no checked row
    // was reached.
    if (!current.isEmpty()) logEvent(current, QStringLiteral("Disconnected"));
}

// Under POP3, DELEs take effect only when QUIT is accepted, so marked rows count only then; marked
// is emptied either way.
void DeletingPass::endSession(MailboxConnection& connection, QList<int>& marked, DeleteOutcome& outcome) {
    if (connection.close()) {
        for (const int i : marked) outcome.removed[i] = true;
        outcome.deletedCount += int(marked.size());
    }
    marked.clear();
}

QList<ReaderRow> rowsAfterDeleting(const QList<ReaderRow>& rows, const QList<bool>& removed) {
    QList<ReaderRow> remaining;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (removed.value(i)) continue;
        ReaderRow row = rows[i];
        for (qsizetype j = 0; j < rows.size(); ++j) {
            // Each removed, lower-numbered row of the same mailbox moves this one down: with 1 and
            // 3 removed from 1 to 4, row 2 becomes 1 and row 4 becomes 2.
            if (removed.value(j) && rows[j].mailbox.trimmed() == row.mailbox.trimmed() &&
                rows[j].number < rows[i].number)
                --row.number;
        }
        remaining.append(row);
    }
    return remaining;
}
