#include "app/tray_windows.h"

#include "app/form1a.h"
#include "ui/dialogs/about_window.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"
#include "ui/reader/reader_window.h"

void showMailboxEditor(TForm1a& form) {
    MailboxEditor editor(form.settings(), form.catalogue(), form.information(), form.confirmation());
    editor.exec();
}

void showOptionsWindow(TForm1a& form) {
    OptionsWindow options(form.settings(), form.catalogue(), form.information());
    options.exec();
}

void showAboutWindow(TForm1a& form) {
    AboutWindow about(form.catalogue());
    about.exec();
}

void showReaderWindow(TForm1a& form) {
    ReaderWindow reader(form.settings(), form.catalogue(), [&form] { return form.clock().now(); }, form.information(),
                   form.confirmation());
    reader.exec();
}

void showInformation(TForm1a& form, const QString& text) { form.information().showMessage(text); }
