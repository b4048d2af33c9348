#include "app/windowed_program.h"

#include "app/startup.h"
#include "app/tray_controller.h"
#include "resources/resources.h"
#include "settings/settings_store.h"
#include "ui/dialogs/skin.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTextStream>
#include <QTimer>

namespace {

const QString VisualStyleName = QStringLiteral("Emerald Light Slate");

// Applies the compiled-in style sheet of this name; reports "Style '<name>' not found" otherwise.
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

int runTray(int& argc, char** argv, const CommandLine& line) {
    QApplication application(argc, argv);
    SingleInstance instance;
    if (!instance.listen())
        QTextStream(stderr)
            << "Pendrake: no private folder for the instance channel; a second start will not find this one\n";
    applyVisualStyle(application, VisualStyleName);
    application.setApplicationName(ApplicationTitle);
    application.setApplicationDisplayName(ApplicationTitle);
    application.setDesktopFileName(QStringLiteral("pendrake"));
    application.setWindowIcon(Skin::programIcon());
    application.setQuitOnLastWindowClosed(false);
    const SystemClock clock;
    PlatformInternetConnection internet;
    TrayController tray(line.dataDir, instance, clock, internet);
    // Asked for by this start: done once the program runs, as if a later start had asked.
    if (line.request) QTimer::singleShot(0, &tray, [&tray, &line] { tray.onInstanceRequest(*line.request); });
    application.exec();
    tray.prepareToQuit();
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int runWindowedProgram(int* argc, char** argv,
                                                                          const CommandLine* line) {
    initResources();
    // Caught here: an exception's type is this library's own and would not match the program's.
    try {
        return runTray(*argc, argv, *line);
    } catch (const DataFolderError& error) {
        // Settings written elsewhere than asked would be lost to the user.
        QTextStream(stderr) << "Pendrake: " << error.what() << '\n';
        return 2;
    }
}
