#pragma once

#include <QList>

#include "reader/reader_pass.h"

class Pop3Client;

// What a delete pass achieved: which rows' messages the servers removed.
struct DeleteOutcome {
    QList<bool> removed;  // parallel to the rows
    int deletedCount = 0;
};

// The delete pass: one session per mailbox with checked rows, in list order.
// A checked row's message is deleted only when the Message-ID at its number
// is still the one listed. The server removes what DELE marked only when the
// session ends with an accepted QUIT, so only such DELEs count as removed; a
// cancelled or failed session removes nothing.
class DeletingPass : public ReaderPass {
public:
    using ReaderPass::ReaderPass;

    // Whether row i is checked, asked when the pass reaches the row: the user
    // may check or uncheck rows while the pass runs.
    using CheckedRow = std::function<bool(qsizetype)>;

    DeleteOutcome run(const QList<ReaderRow>& rows, const CheckedRow& checked);

private:
    void deleteRows(MailboxConnection& connection, const QList<ReaderRow>& rows, const CheckedRow& checked,
                    DeleteOutcome& outcome);
    // Announces the Message-ID checks of the session that starts at row `first`.
    void planChecks(Pop3Client& client, const QList<ReaderRow>& rows, const CheckedRow& checked, qsizetype first);
    // Sends DELE for the matching rows, ends the session and records the rows
    // whose DELE was accepted as removed when the QUIT was accepted.
    void endSession(MailboxConnection& connection, const QString& mailbox, const QList<ReaderRow>& rows,
                    QList<int>& matching, DeleteOutcome& outcome);
};

// The rows that remain after a delete, numbered as the servers number their
// messages in the next session: each loses one for every removed message of
// its mailbox that stood below it.
QList<ReaderRow> rowsAfterDeleting(const QList<ReaderRow>& rows, const QList<bool>& removed);
