#pragma once

#include "settings/language_catalogue.h"
#include "ui/dialogs/skinned_window.h"

#include <cstdint>

// The Confirmation dialog, the program's Yes/No question. Created once at
// start-up and reused by every window:
//     if (confirmation.ask(question, owner)) ...   // the question shown modally above `owner`; true after Yes
class ConfirmationDialog : public SkinnedWindow {
    Q_OBJECT
public:
    explicit ConfirmationDialog(const LanguageCatalogue& catalogue);

    // True when the user answered Yes. `owner` is the window that asks.
    bool ask(const QString& question, QWidget* owner);

    QLabel* const questionLabel;
    ImageButton yesButton;
    ImageButton noButton;
    // The answer: 2 (No) from every showing on, 1 only after Yes.
    std::uint8_t answer = 2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void answerYes();
    void closeWindow() { close(); }
};
