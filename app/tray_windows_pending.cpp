// A stand-in for the reader window until it lands.
#include "app/form1a.h"
#include "app/tray_windows.h"

#include <QDialog>

void showReaderWindow(TForm1a&) {
    QDialog window;
    window.setWindowTitle(QStringLiteral("Reader"));
    window.exec();
}
