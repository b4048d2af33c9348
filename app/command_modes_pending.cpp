// Modes whose passes have not landed yet; each moves to its own file when it does.
#include "app/command_modes.h"

#include <QTextStream>

namespace {
int notYetAvailable(const char* option) {
    QTextStream(stderr) << option << " is not available in this build yet\n";
    return 1;
}
}  // namespace

int runListCommand(const CommandLine&) { return notYetAvailable("--list"); }
int runReadCommand(const CommandLine&) { return notYetAvailable("--read"); }
