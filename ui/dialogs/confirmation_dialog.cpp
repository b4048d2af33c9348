/*
 * Builds the Confirmation dialog: a message label with Yes and No buttons. ask() shows the
 * question modally and then reads `answer`. Any show the program itself starts resets `answer` to
 * 2; only Yes sets it to 1 before closing, so No, Escape or closing the window all count as No.
 */
#include "ui/dialogs/confirmation_dialog.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/info_dialog_layout.h"

#include <QShowEvent>

ConfirmationDialog::ConfirmationDialog(const LanguageCatalogue& catalogue)
    : SkinnedWindow({QStringLiteral("Confirmation"), InfoDialogLayout::ClientSize, InfoDialogLayout::Background,
                    InfoDialogLayout::TitleAt}),
      questionLabel(InfoDialogLayout::messageLabel(this)),
      yesButton(this, QStringLiteral("button"), QRect(20, 154, 100, 26), QRect(36, 160, 70, 14)),
      noButton(this, QStringLiteral("button"), QRect(130, 154, 100, 26), QRect(146, 160, 70, 14)) {
    addButton(yesButton);
    addButton(noButton);
    connect(&yesButton, &ImageButton::clicked, this, &ConfirmationDialog::answerYes);
    connect(&noButton, &ImageButton::clicked, this, &ConfirmationDialog::closeWindow);
    setActionTitle(catalogue.text(Texts::Buttons::Confirmation));
    yesButton.caption->setText(catalogue.text(Texts::Buttons::Yes));
    noButton.caption->setText(catalogue.text(Texts::Buttons::No));
}

bool ConfirmationDialog::ask(const QString& question, QWidget* owner) {
    questionLabel->setText(question);
    execFor(owner);
    // Any value other than 2 counts as Yes; 2 is what every show started by the program sets
    // first.
    return answer != 2;
}

void ConfirmationDialog::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, not from the program, so they leave an
    // answer already given untouched.
    if (!event->spontaneous()) answer = 2;
    SkinnedWindow::showEvent(event);
}

void ConfirmationDialog::answerYes() {
    answer = 1;
    close();
}
