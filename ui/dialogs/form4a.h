#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/skinned_window.h"

// The Information dialog, the program's message box. Created once at start-up
// (its captions keep the language of that moment) and reused by every window:
//     information.ShowMessage(text);   // InfoLabel := text, then shown modally
class TForm4a : public SkinnedWindow {
    Q_OBJECT
public:
    explicit TForm4a(const LanguageCatalogue& catalogue);

    void ShowMessage(const QString& text);

    QLabel* const InfoLabel;
    ImageButton Button1;

private:
    void Button1Click() { close(); }
};
