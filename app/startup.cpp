#include "app/startup.h"

#include "ui/options/autostart_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTextStream>

namespace {

std::unique_ptr<SettingsStore> openStore(const QString& dataDirOverride, bool& firstRun) {
    const QDir executableDir(QCoreApplication::applicationDirPath());
    const QString programFolder =
        Folders::programFolder(QDir::currentPath(), executableDir.path(),
                               executableDir.absoluteFilePath(QStringLiteral(PENDRAKE_DATA_DIR_FROM_PROGRAM)));
    const QString dataFolder = Folders::dataFolder(dataDirOverride, programFolder);
    auto store = std::make_unique<SettingsStore>(programFolder, dataFolder);
    if (store->makeMailboxesPrivate())
        QTextStream(stderr) << "Pendrake: " << store->mailboxes().fileName()
                            << " was readable by other users; it is now private to you (0600)\n";
    try {
        firstRun = store->initialiseOptions();
    } catch (const IniFileError& error) {
        // Start anyway: every option then reads as its default.
        qWarning("%s", error.what());
    }
    return store;
}

}  // namespace

std::unique_ptr<SettingsStore> openSettingsStore(const QString& dataDirOverride) {
    bool firstRun = false;
    return openStore(dataDirOverride, firstRun);
}

std::unique_ptr<SettingsStore> openSettingsStoreForTray(const QString& dataDirOverride) {
    bool firstRun = false;
    auto store = openStore(dataDirOverride, firstRun);
    using namespace OptionKeys;
    if (firstRun && store->options().readBool(Section, AutoRun, AutoRunDefault))
        AutostartEntry::write(QCoreApplication::applicationFilePath());
    return store;
}

void applyVisualStyle(QApplication& application, const QString& styleName) {
    QFile sheet(QStringLiteral(":/styles/%1.qss").arg(styleName));
    if (sheet.open(QIODevice::ReadOnly)) {
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
        return;
    }
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, QStringLiteral("Style '%1' not found").arg(styleName),
                    QMessageBox::Close);
    box.exec();
}
