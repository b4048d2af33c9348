#pragma once

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/clickable_label.h"
#include "ui/dialogs/form4a.h"
#include "ui/dialogs/skinned_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The options window: the six options of the options file and the autostart entry.
// Created for each use (it reloads the catalogue from the tray's last loaded file),
// shown modally (which loads the fields), released after it closes:
//     TForm2b options(settings, catalogue, information);
//     options.exec();
// The new interval and language take effect when the caller reloads them afterwards.
class TForm2b : public SkinnedWindow {
    Q_OBJECT
public:
    TForm2b(SettingsStore& settings, LanguageCatalogue& catalogue, TForm4a& information);

    QLabel* const Label1;
    QLineEdit* const Edit1;
    QCheckBox* const Check1;
    ClickableLabel* const CheckLabel1;
    QLineEdit* const Edit2;
    ImageButton FolderButton;
    QCheckBox* const Check2;
    ClickableLabel* const CheckLabel2;
    QCheckBox* const Check3;
    ClickableLabel* const CheckLabel3;
    QLabel* const Label2;
    QComboBox* const LanguageBox;
    ImageButton Button1;
    ImageButton Button2;
    ImageButton Button3;

protected:
    void ActivateForm() override;

private:
    void Check1Click();
    void FolderButtonClick();
    void Button1Click();
    void Button2Click() { close(); }

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    TForm4a& information_;
};
