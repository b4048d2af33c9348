/*
 * Opens the settings store in one of two ways. The read-only way checks the data folder before
 * building anything and throws when it is missing, unusable or lists no mailbox. The tray way
 * leaves the data folder to Folders::dataFolder and fills in the options on first run. Both work
 * out the program folder the same way and pass the new store through makeMailboxesPrivate.
 */
#include "app/startup.h"

#include "settings/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Folders::programFolder chooses from the current folder, the executable's folder and the data
// path compiled in relative to that executable.
QString thisProgramFolder() {
    const QDir executableDir(QCoreApplication::applicationDirPath());
    return Folders::programFolder(QDir::currentPath(), executableDir.path(),
                                  executableDir.absoluteFilePath(QStringLiteral(PENDRAKE_DATA_DIR_FROM_PROGRAM)));
}

void makeMailboxesPrivate(SettingsStore& store) {
    // The note goes to stderr only when the store reports that it changed the file's permissions.
    if (store.makeMailboxesPrivate())
        QTextStream(stderr) << "Pendrake: " << store.mailboxes().fileName()
                            << " was readable by other users; it is now private to you (0600)\n";
}

}  // namespace

std::unique_ptr<SettingsStore> openSettingsStoreToRead(const QString& dataDirOverride) {
    const QString programFolder = thisProgramFolder();
    QString dataFolder = Folders::dataFolderPath(dataDirOverride);
    // An empty answer from dataFolderPath falls back to the program folder itself.
    if (dataFolder.isEmpty()) dataFolder = programFolder;
    // Messages name the override as the user gave it, and otherwise the folder that was actually
    // used.
    const QString named = dataDirOverride.isEmpty() ? dataFolder : dataDirOverride;
    const QString noMailbox = QStringLiteral("no mailbox is configured in %1").arg(named);
    const QFileInfo folder(QDir::cleanPath(dataFolder));
    // A missing folder is reported as "no mailbox" rather than created, so a read-only run leaves
    // no trace.
    if (!folder.exists()) throw NoMailboxError(noMailbox.toStdString());
    // Listing and opening the files needs both the read and the enter (execute) permission on the
    // folder.
    if (!folder.isDir() || !folder.isReadable() || !folder.isExecutable())
        throw DataFolderError(QStringLiteral("the data folder %1 cannot be used").arg(named).toStdString());
    auto store = std::make_unique<SettingsStore>(programFolder, dataFolder);
    makeMailboxesPrivate(*store);
    // A usable folder with an empty mailbox list gets the same error as a missing one.
    if (store->mailboxNames().isEmpty()) throw NoMailboxError(noMailbox.toStdString());
    return store;
}

std::unique_ptr<SettingsStore> openSettingsStoreForTray(const QString& dataDirOverride) {
    const QString programFolder = thisProgramFolder();
    auto store = std::make_unique<SettingsStore>(programFolder, Folders::dataFolder(dataDirOverride, programFolder));
    makeMailboxesPrivate(*store);
    bool firstRun = false;
    try {
        // initialiseOptions returns true when the options file gets its first values, which is
        // what marks a first run.
        firstRun = store->initialiseOptions();
    } catch (const IniFileError& error) {
        // Start anyway: every option then reads as its default.
        qWarning("%s", error.what());
    }
    using namespace OptionKeys;
    // The autostart entry is written only on that first run, and only when AutoRun is on
    // (AutoRunDefault when unset).
    if (firstRun && store->options().readBool(Section, AutoRun, AutoRunDefault))
        AutostartEntry::write(QCoreApplication::applicationFilePath());
    return store;
}
