#pragma once

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/dialogs/skinned_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The mailbox editor: adds, changes and deletes the sections of MailBox.ini.
// Created for each use, shown modally (which refreshes it), released after it closes:
//     MailboxEditor editor(settings, catalogue, information, confirmation);
//     editor.exec();
class MailboxEditor : public SkinnedWindow {
    Q_OBJECT
public:
    MailboxEditor(SettingsStore& settings, const LanguageCatalogue& catalogue, InformationDialog& information,
                  ConfirmationDialog& confirmation);

    QLabel* const nameLabel;
    QComboBox* const nameBox;
    QLabel* const serverLabel;
    QLineEdit* const serverField;
    QLabel* const portLabel;
    QLineEdit* const portField;
    QCheckBox* const sslBox;
    QLabel* const loginLabel;
    QLineEdit* const loginField;
    QLabel* const passwordLabel;
    QLineEdit* const passwordField;
    ImageButton saveButton;
    ImageButton deleteButton;
    ImageButton cornerCloseButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Over this window's background the close button lights up (its pictures are alike).
    void backgroundHovered() override { hoverButton(cornerCloseButton); }
    void prepareForShowing() override;

private:
    void loadMailbox();
    // Typed text that begins a stored name (letter case ignored) becomes the first such name.
    void completeName(const QString& typed);
    void sslClicked() { portField->setText(QStringLiteral("995")); }
    void save();
    void deleteMailbox();
    void closeWindow() { close(); }

    // The first failed check of a save, as shown to the user; empty when all pass.
    QString saveRefusal(int port) const;
    void inform(const CatalogueText& text);

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    InformationDialog& information_;
    ConfirmationDialog& confirmation_;
    bool erasing_ = false;  // the last key in the name field erased text: nothing to complete
};
