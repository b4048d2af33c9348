#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/skinned_window.h"

// The Information dialog, the program's message box. Created once at start-up
// (its captions keep the language of that moment) and reused by every window:
//     information.showMessage(text, owner);   // the text shown modally above `owner`
class InformationDialog : public SkinnedWindow {
    Q_OBJECT
public:
    explicit InformationDialog(const LanguageCatalogue& catalogue);

    // `owner` is the window that gives the message, none for the tray.
    void showMessage(const QString& text, QWidget* owner);

    QLabel* const messageLabel;
    ImageButton okButton;

private:
    void closeWindow() { close(); }
};
