#include "app/tray_windows.h"

#include "app/form1a.h"
#include "ui/dialogs/form3.h"
#include "ui/mailboxes/form2a.h"
#include "ui/options/form2b.h"
#include "ui/reader/form1b.h"

void showMailboxEditor(TForm1a& form) {
    TForm2a editor(form.settings(), form.catalogue(), form.information(), form.confirmation());
    editor.exec();
}

void showOptionsWindow(TForm1a& form) {
    TForm2b options(form.settings(), form.catalogue(), form.information());
    options.exec();
}

void showAboutWindow(TForm1a& form) {
    TForm3 about(form.catalogue());
    about.exec();
}

void showReaderWindow(TForm1a& form) {
    TForm1b reader(form.settings(), form.catalogue(), [&form] { return form.clock().now(); }, form.information(),
                   form.confirmation());
    reader.exec();
}

void showInformation(TForm1a& form, const QString& text) { form.information().ShowMessage(text); }
