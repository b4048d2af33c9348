#pragma once

#include <QStringList>

#include "reader/reader_pass.h"

// What reading one message shows: the status line and the message's text.
// Both stay empty when the message could not be read.
struct ReadingResult {
    QString caption;
    QStringList lines;
};

// The reading pass: one session to a mailbox, RETR of one message number.
class ReadingPass : public ReaderPass {
public:
    using ReaderPass::ReaderPass;

    // Reads a listed row. The text is shown only when the message at the row's
    // number is still the one that was listed, so a mailbox renumbered since
    // the listing never shows another message.
    ReadingResult run(const ReaderRow& row);
    // Reads whatever is at this number now (nothing was listed to compare with);
    // the status line takes the date and time from the message itself.
    ReadingResult run(const QString& mailbox, int number);

private:
    ReadingResult read(const QString& mailbox, int number, const ReaderRow* listed);
};
