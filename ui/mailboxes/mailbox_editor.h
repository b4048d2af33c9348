#pragma once

#include "credentials/password_keyring.h"
#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "ui/dialogs/clickable_label.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/dialogs/skinned_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The mailbox editor: adds, changes and deletes the sections of MailBox.ini,
// and keeps passwords in the desktop keyring for the mailboxes that want it
// there (MailBox.ini then holds an empty Password). Its Advanced fold holds
// the password command and the sign-in method.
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
    QCheckBox* const keyringBox;
    ClickableLabel* const advancedToggle;
    QLabel* const commandLabel;
    QLineEdit* const commandField;
    QLabel* const signInLabel;
    QComboBox* const signInBox;  // its items' data are the Auth values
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
    void showAdvanced(bool shown);
    // The password field and the keyring box serve only mailboxes without a password command.
    void commandChanged();
    void save();
    // Writes the fields into the mailbox's section; throws IniFileError.
    void writeMailbox(const QString& name, int port, bool inKeyring);
    void deleteMailbox();
    // Removes the mailbox's keyring entry; the text to add to the report when that failed.
    QString forgetKeyringPassword(const QString& name);
    void closeWindow() { close(); }

    // The first failed check of a save, as shown to the user; empty when all pass.
    QString saveRefusal(int port, const MailboxEntry& stored) const;
    void inform(const CatalogueText& text);

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    InformationDialog& information_;
    ConfirmationDialog& confirmation_;
    bool erasing_ = false;  // the last key in the name field erased text: nothing to complete
    bool waitingForKeyring_ = false;  // a save or delete waits: another click does nothing
    EventWait keyringWait_;
    PasswordKeyring keyring_;
};
