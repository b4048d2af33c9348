// Stand-ins for the windows that have not landed yet; each moves to the real
// window when it does.
#include "app/form1a.h"
#include "app/tray_windows.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {
void showStandIn(const QString& title, const QString& text = {}) {
    QDialog window;
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(text.isEmpty() ? title : text, &window));
    window.exec();
}
}  // namespace

void showMailboxEditor(TForm1a&) { showStandIn(QStringLiteral("Mail boxes")); }
void showOptionsWindow(TForm1a&) { showStandIn(QStringLiteral("Options")); }
void showAboutWindow(TForm1a&) { showStandIn(QStringLiteral("About")); }
void showReaderWindow(TForm1a&) { showStandIn(QStringLiteral("Reader")); }
void showInformation(TForm1a&, const QString& text) { showStandIn(QStringLiteral("Information"), text); }
