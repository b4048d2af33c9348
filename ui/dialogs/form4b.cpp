/*
 * Asks a Yes/No question modally and keeps the answer in A. Each programmatic showing resets A to
 * 2, and only the Yes button sets it to 1. Any other way of closing, such as No or Esc, leaves A
 * at 2, which Ask reads as No.
 */
#include "ui/dialogs/form4b.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/info_dialog_layout.h"

#include <QShowEvent>

TForm4b::TForm4b(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("Confirmation"), InfoDialogLayout::ClientSize, InfoDialogLayout::Background,
                     InfoDialogLayout::ActionLabelAt}),
      InfoLabel(InfoDialogLayout::messageLabel(this)),
      Button1(this, QStringLiteral("button"), QRect(20, 154, 100, 26), QRect(36, 160, 70, 14)),
      Button2(this, QStringLiteral("button"), QRect(130, 154, 100, 26), QRect(146, 160, 70, 14)) {
    addButton(Button1);
    addButton(Button2);
    connect(&Button1, &ImageButton::clicked, this, &TForm4b::Button1Click);
    connect(&Button2, &ImageButton::clicked, this, &TForm4b::Button2Click);
    setActionTitle(catalogue.text(Texts::Buttons::Confirmation));
    Button1.Label->setText(catalogue.text(Texts::Buttons::Yes));
    Button2.Label->setText(catalogue.text(Texts::Buttons::No));
}

bool TForm4b::Ask(const QString& question) {
    InfoLabel->setText(question);
    exec();
    return A != 2;
}

void TForm4b::showEvent(QShowEvent* event) {
    // Spontaneous shows from the window system keep the answer. The reset comes before the base
    // handler calls prepareForShowing.
    if (!event->spontaneous()) A = 2;
    SkinnedWindow::showEvent(event);
}

void TForm4b::Button1Click() {
    A = 1;
    close();
}
