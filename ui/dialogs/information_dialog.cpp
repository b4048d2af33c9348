/*
 * Shows a message with one OK button in the shared Information layout. showMessage sets the text
 * and runs the window through execFor, so it is transient for the owner's window and centred on
 * it, or on the primary screen when owner is null.
 */
#include "ui/dialogs/information_dialog.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/info_dialog_layout.h"

InformationDialog::InformationDialog(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("Information"), InfoDialogLayout::ClientSize, InfoDialogLayout::Background,
                    InfoDialogLayout::TitleAt}),
      messageLabel(InfoDialogLayout::messageLabel(this)),
      okButton(this, QStringLiteral("button"), QRect(72, 154, 100, 26), QRect(88, 160, 70, 14)) {
    addButton(okButton);
    connect(&okButton, &ImageButton::clicked, this, &InformationDialog::closeWindow);
    setActionTitle(catalogue.text(Texts::Buttons::Information));
    okButton.caption->setText(catalogue.text(Texts::Buttons::OK));
}

void InformationDialog::showMessage(const QString& text, QWidget* owner) {
    messageLabel->setText(text);
    execFor(owner);
}
