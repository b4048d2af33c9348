#include "app/windowed_program_loader.h"

#include "app/windowed_program.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>

namespace {

const QString LibraryFileName = QStringLiteral("pendrake-windows.so");

// Never the current folder: code is loaded only from where the program was installed.
QString windowedLibraryPath() {
    // No QCoreApplication exists yet to tell the program's path.
    const QDir programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absoluteDir();
    const QString besideProgram = programDir.filePath(LibraryFileName);
    if (QFileInfo::exists(besideProgram)) return besideProgram;
    return QDir::cleanPath(programDir.filePath(QStringLiteral(PENDRAKE_LIBRARY_DIR_FROM_PROGRAM "/") + LibraryFileName));
}

}  // namespace

int loadAndRunWindowedProgram(int& argc, char** argv, const CommandLine& line) {
    QLibrary library(windowedLibraryPath());
    const auto entry = reinterpret_cast<WindowedProgramEntry>(library.resolve(WindowedProgramEntryName));
    if (!entry) {
        QTextStream(stderr) << "Pendrake: the windows cannot be shown: " << library.errorString() << '\n';
        return 1;
    }
    // Left loaded: Qt's own libraries may still call into it while the process ends.
    return entry(&argc, argv, &line);
}
