#include "app/command_line.h"
#include "app/command_modes.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "app/windowed_program_loader.h"
#include "mail/message_parts.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

namespace {

int runWindowless(int argc, char** argv, const CommandLine& line) {
    QCoreApplication application(argc, argv);
    application.setApplicationName(ApplicationTitle);
    switch (line.mode) {
    case CommandLine::Mode::Check: return runCheckCommand(line);
    case CommandLine::Mode::List: return runListCommand(line);
    case CommandLine::Mode::Read: return runReadCommand(line);
    case CommandLine::Mode::Inspect: return runInspectCommand(line);
    default: return 0;
    }
}

// What a second start says when it has nothing to pass on: the user may not
// see the tray icon (a desktop without a notification area) and wonder.
const char AlreadyRunning[] =
    "Pendrake is already running; open its windows with pendrake --show reader|mailboxes|options|about, "
    "or check mail with pendrake --check-now\n";

// A second start needs no display: an uninstaller may send "/U" from a
// session that has none, and must still reach the running instance.
bool endedAsSecondStart(int argc, char** argv, const CommandLine& line) {
    QCoreApplication probe(argc, argv);
    if (!SingleInstance::findRunning()) return false;
    if (line.uninstall) {
        SingleInstance::postUninstall();
        QThread::msleep(500);
    } else if (line.request) {
        // When the running one just went away, this start takes its place.
        return SingleInstance::postRequest(*line.request);
    } else {
        QTextStream(stdout) << AlreadyRunning;
    }
    return true;
}

int runTray(int argc, char** argv, const CommandLine& line) {
    if (endedAsSecondStart(argc, argv, line)) return 0;
    return loadAndRunWindowedProgram(argc, argv, line);
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = CommandLine::parse(arguments);

    removeLeftAttachmentFiles();

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!line.error.isEmpty()) {
        err << "Pendrake: " << line.error << "\n\n" << CommandLine::usage();
        return 2;
    }
    try {
        switch (line.mode) {
        case CommandLine::Mode::Help: out << CommandLine::usage(); return 0;
        case CommandLine::Mode::Version: out << "Pendrake " << PENDRAKE_VERSION << '\n'; return 0;
        case CommandLine::Mode::Tray: return runTray(argc, argv, line);
        default: return runWindowless(argc, argv, line);
        }
    } catch (const DataFolderError& error) {
        // Settings written elsewhere than asked would be lost to the user.
        err << "Pendrake: " << error.what() << '\n';
        return 2;
    } catch (const NoMailboxError& error) {
        err << "Pendrake: " << error.what() << '\n';
        return 1;
    }
}
