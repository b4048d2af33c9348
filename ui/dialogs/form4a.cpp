/*
 * Builds the Information dialog with its message label and one button that closes it; ShowMessage
 * puts the text in the label, then shows the dialog modally and returns only once it has closed.
 */
#include "ui/dialogs/form4a.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/info_dialog_layout.h"

TForm4a::TForm4a(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("Information"), InfoDialogLayout::ClientSize, InfoDialogLayout::Background,
                     InfoDialogLayout::ActionLabelAt}),
      InfoLabel(InfoDialogLayout::messageLabel(this)),
      Button1(this, QStringLiteral("button"), QRect(72, 154, 100, 26), QRect(88, 160, 70, 14)) {
    addButton(Button1);
    connect(&Button1, &ImageButton::clicked, this, &TForm4a::Button1Click);
    setActionTitle(catalogue.text(Texts::Buttons::Information));
    Button1.Label->setText(catalogue.text(Texts::Buttons::OK));
}

void TForm4a::ShowMessage(const QString& text) {
    InfoLabel->setText(text);
    exec();
}
