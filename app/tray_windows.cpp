#include "app/tray_windows.h"

#include "app/form1a.h"
#include "ui/dialogs/form3.h"

void showAboutWindow(TForm1a& form) {
    TForm3 about(form.catalogue());
    about.exec();
}

void showInformation(TForm1a& form, const QString& text) { form.information().ShowMessage(text); }
