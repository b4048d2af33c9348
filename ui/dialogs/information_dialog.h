#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/skinned_window.h"

// The Information dialog, the program's message box. Created once at start-up
// (its captions keep the language of that moment) and reused by every window:
//     information.showMessage(text);   // the text shown modally
class InformationDialog : public SkinnedWindow {
    Q_OBJECT
public:
    explicit InformationDialog(const LanguageCatalogue& catalogue);

    void showMessage(const QString& text);

    QLabel* const messageLabel;
    ImageButton okButton;

private:
    void closeWindow() { close(); }
};
