// Stand-ins for the windows that have not landed yet; each moves to the real
// window when it does.
#include "app/form1a.h"
#include "app/tray_windows.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {
void showStandIn(const QString& title) {
    QDialog window;
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(title, &window));
    window.exec();
}
}  // namespace

void showMailboxEditor(TForm1a&) { showStandIn(QStringLiteral("Mail boxes")); }
void showOptionsWindow(TForm1a&) { showStandIn(QStringLiteral("Options")); }
void showReaderWindow(TForm1a&) { showStandIn(QStringLiteral("Reader")); }
