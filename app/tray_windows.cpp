/*
 * Holds the functions that build each tray window on the stack from the controller's settings,
 * catalogue and shared dialogs, and run it with exec until it closes.
 */
#include "app/tray_windows.h"

#include "app/tray_controller.h"
#include "ui/dialogs/about_window.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"
#include "ui/reader/reader_window.h"

void showMailboxEditor(TrayController& tray) {
    MailboxEditor editor(tray.settings(), tray.catalogue(), tray.information(), tray.confirmation());
    editor.exec();
}

void showOptionsWindow(TrayController& tray) {
    OptionsWindow options(tray.settings(), tray.catalogue(), tray.information());
    options.exec();
}

void showAboutWindow(TrayController& tray) {
    AboutWindow about(tray.catalogue());
    about.exec();
}

void showReaderWindow(TrayController& tray) {
    // The reader gets a function that reads the tray's clock at each call, not a fixed time.
    ReaderWindow reader(tray.settings(), tray.catalogue(), [&tray] { return tray.clock().now(); }, tray.information(),
                        tray.confirmation());
    reader.exec();
}

// The null argument gives the Information dialog no parent window.
void showInformation(TrayController& tray, const QString& text) { tray.information().showMessage(text, nullptr); }
