// pendrake --read MAILBOX N: the reader's reading pass without a window, printed as JSON.
#include "app/command_modes.h"
#include "app/windowless_reader.h"
#include "reader/reading_pass.h"

#include <QTextStream>

int runReadCommand(const CommandLine& line) {
    WindowlessReader reader(line.dataDir);
    QTextStream errors(stderr);
    // The reading pass trims the name, as the reader's rows never hold blanks around it.
    const QString mailbox = line.readMailbox.trimmed();
    if (!reader.settings().mailboxes().sectionExists(mailbox)) {
        errors << "Pendrake: no mailbox named \"" << mailbox << "\" in " << reader.settings().mailboxes().fileName()
               << '\n';
        return 1;
    }
    const ReadingResult read = ReadingPass(reader.context()).run(mailbox, line.readNumber);
    reader.print({{"caption", read.caption}}, QStringLiteral("lines"), read.lines);
    if (!read.caption.isEmpty()) return 0;
    errors << "Pendrake: message " << line.readNumber << " of " << mailbox << " could not be read";
    if (!reader.warnings().isEmpty()) errors << ": " << reader.warnings().last();
    errors << '\n';
    return 1;
}
