#pragma once

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/clickable_label.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/skinned_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The options window: the six options of the options file and the autostart entry.
// Only new messages are either those of the last hour or, with the box below
// it ticked, those no earlier check saw (NewMessages 1 and 2).
// Created for each use (it reloads the catalogue from the tray's last loaded file),
// shown modally (which loads the fields), released after it closes:
//     OptionsWindow options(settings, catalogue, information);
//     options.exec();
// The new interval and language take effect when the caller reloads them afterwards.
class OptionsWindow : public SkinnedWindow {
    Q_OBJECT
public:
    OptionsWindow(SettingsStore& settings, LanguageCatalogue& catalogue, InformationDialog& information);

    QLabel* const intervalLabel;
    QLineEdit* const intervalField;
    QCheckBox* const soundBox;
    ClickableLabel* const soundLabel;
    QLineEdit* const soundFileField;
    ImageButton browseButton;
    QCheckBox* const autorunBox;
    ClickableLabel* const autorunLabel;
    QCheckBox* const newMessagesBox;
    ClickableLabel* const newMessagesLabel;
    QCheckBox* const unseenBox;
    ClickableLabel* const unseenLabel;
    QLabel* const languageLabel;
    QComboBox* const languageBox;
    ImageButton applyButton;
    ImageButton closeButton;
    ImageButton cornerCloseButton;

protected:
    void prepareForShowing() override;

private:
    void soundToggled();
    void newMessagesToggled();
    void browseSoundFile();
    void apply();
    void closeWindow() { close(); }

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    InformationDialog& information_;
};
