#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/skinned_window.h"

#include <cstdint>

// The Confirmation dialog, the program's Yes/No question. Created once at
// start-up and reused by every window:
//     if (confirmation.Ask(question)) ...   // InfoLabel := question, shown modally, A != 2
class TForm4b : public SkinnedWindow {
    Q_OBJECT
public:
    explicit TForm4b(const LanguageCatalogue& catalogue);

    // True when the user answered Yes.
    bool Ask(const QString& question);

    QLabel* const InfoLabel;
    ImageButton Button1;
    ImageButton Button2;
    // The answer: 2 (No) from every showing on, 1 only after Yes.
    std::uint8_t A = 2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Button1Click();
    void Button2Click() { close(); }
};
