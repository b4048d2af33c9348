// pendrake --read MAILBOX N: the reader's reading pass without a window, printed as JSON.
#include "app/command_modes.h"
#include "app/windowless_reader.h"
#include "ui/reader/reading_pass.h"

int runReadCommand(const CommandLine& line) {
    WindowlessReader reader(line.dataDir);
    const ReadingResult read = ReadingPass(reader.context()).run(line.readMailbox, line.readNumber);
    reader.print({{"caption", read.caption}}, QStringLiteral("lines"), read.lines);
    return 0;
}
