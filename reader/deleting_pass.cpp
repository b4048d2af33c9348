/*
 * Runs the delete pass on one connection, walking the rows in order and opening a new session
 * whenever the mailbox changes. Each checked row is queued in matching when its freshly fetched
 * header still carries the listed Message-ID. endSession then sends the queued DELEs and counts
 * them as removed only if QUIT is accepted. rowsAfterDeleting renumbers the survivors for the next
 * listing.
 */
#include "reader/deleting_pass.h"

#include "reader/mailbox_connection.h"

DeleteOutcome DeletingPass::run(const QList<ReaderRow>& rows, const CheckedRow& checked) {
    DeleteOutcome outcome;
    // Every row starts as not removed, so rows that are skipped, unmatched or in a failed session
    // stay false.
    outcome.removed.fill(false, rows.size());
    runWithConnection(ReaderMode::Deleting,
                      [&](MailboxConnection& connection) { deleteRows(connection, rows, checked, outcome); });
    return outcome;
}

void DeletingPass::deleteRows(MailboxConnection& connection, const QList<ReaderRow>& rows, const CheckedRow& checked,
                              DeleteOutcome& outcome) {
    Pop3Client& client = connection.client;
    QString current;
    QList<int> matching;  // rows of the open session whose message is still the one listed
    for (qsizetype i = 0; i < rows.size(); ++i) {
        processMessages();
        // The check is asked anew at each row, and a cleared reading flag lets the remaining rows
        // pass without contacting a server.
        if (!state_.reading || !checked(i)) continue;
        const ReaderRow& row = rows[i];
        state_.error = false;
        if (row.mailbox != current) {
            endSession(connection, current, rows, matching, outcome);
            current = row.mailbox.trimmed();
            attempt(current, [&] {
                connection.configure(context_.settings.mailbox(current, MailboxKeys::PortDefaultForReader));
                client.connect();
            });
            if (state_.error) continue;
            logEvent(current, QStringLiteral("Connected"));
            planChecks(client, rows, checked, i);
        }
        if (!attempt(current, [&] { client.retrieveHeader(row.number, connection.message); })) continue;
        // A different Message-ID means the numbering has moved since the listing, so the row is
        // left alone rather than deleting another message.
        if (connection.message.messageId != row.messageId) continue;
        logEvent(current, QStringLiteral("Deleting ") + row.messageId);
        matching.append(int(i));
    }
    // The last mailbox's DELEs go out here, since no change of mailbox follows it.
    endSession(connection, current, rows, matching, outcome);
    if (!current.isEmpty()) logEvent(current, QStringLiteral("Disconnected"));
}

void DeletingPass::planChecks(Pop3Client& client, const QList<ReaderRow>& rows, const CheckedRow& checked,
                              qsizetype first) {
    // The session's rows as they are checked now; a row checked or unchecked
    // meanwhile only costs the rest of the plan.
    QList<int> numbers;
    for (qsizetype i = first; i < rows.size(); ++i) {
        if (!checked(i)) continue;
        // Planning stops at the first checked row of another mailbox.
        if (rows[i].mailbox != rows[first].mailbox) break;
        numbers.append(rows[i].number);
    }
    client.planCommands(numbers.size(), [numbers](qint64 k) { return Pop3Client::headerCommand(numbers[k]); });
}

void DeletingPass::endSession(MailboxConnection& connection, const QString& mailbox, const QList<ReaderRow>& rows,
                              QList<int>& matching, DeleteOutcome& outcome) {
    // The DELEs go together at the end of the checks, so they travel together too.
    Pop3Client& client = connection.client;
    client.planCommands(matching.size(),
                        [&](qint64 k) { return Pop3Client::deleteCommand(rows[matching[k]].number); });
    QList<int> marked;  // rows whose DELE the session accepted
    for (const int i : matching) {
        // A cancel stops further DELEs, but the QUIT below still goes, so DELEs already accepted
        // still count. A lost connection makes close return false, and then none count.
        if (!state_.reading || !client.connected()) break;
        bool accepted = false;
        attempt(mailbox, [&] { accepted = client.deleteMessage(rows[i].number); });
        if (accepted) marked.append(i);
    }
    matching.clear();
    if (connection.close()) {
        for (const int i : marked) outcome.removed[i] = true;
        outcome.deletedCount += int(marked.size());
    }
}

QList<ReaderRow> rowsAfterDeleting(const QList<ReaderRow>& rows, const QList<bool>& removed) {
    QList<ReaderRow> remaining;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (removed.value(i)) continue;
        ReaderRow row = rows[i];
        // Example: with messages 2 and 5 of a mailbox removed, its row numbered 7 becomes 5 and
        // its row numbered 3 becomes 2.
        for (qsizetype j = 0; j < rows.size(); ++j) {
            if (removed.value(j) && rows[j].mailbox.trimmed() == row.mailbox.trimmed() &&
                rows[j].number < rows[i].number)
                --row.number;
        }
        remaining.append(row);
    }
    return remaining;
}
