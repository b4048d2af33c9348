/*
 * Edits the named mailbox sections of the settings' mailboxes file in a skinned window that folds
 * out an Advanced part. prepareForShowing refills the name list and resets the fields, then
 * loadMailbox copies the selected entry into them. Each change of the name text loads the entry of
 * that name, and completeName offers the first stored name that begins with what was typed. Save
 * checks the fields with saveRefusal, writes a keyring password before touching the file, then
 * writes and flushes the section and reports. Delete erases the section first and the keyring
 * entry after it, and waitingForKeyring_ makes both ignore clicks while the keyring is in use.
 */
#include "ui/mailboxes/mailbox_editor.h"

#include "credentials/credential_error.h"
#include "credentials/password_command.h"
#include "settings/catalogue_texts.h"
#include "ui/dialogs/error_report.h"
#include "ui/dialogs/number_field.h"
#include "ui/dialogs/skin.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

// The port a new or reset mailbox shows; sslClicked puts 995 in its place, and saveRefusal refuses
// 110 when SSL is ticked.
const QString DefaultPort = QStringLiteral("110");
// Appended to the port error text; the \r separates it the same way the save and delete reports
// separate their lines.
const QString PortRange = QStringLiteral("\r(20-65535)");

// The window folded and with its Advanced part shown: size, background, where the buttons sit.
struct Fold {
    QSize size;
    const char* background;
    int buttonsTop;
};
// The unfolded window is 96 pixels taller (390 - 294), and its buttons sit the same 96 pixels
// lower (346 - 250), so the gap below them stays the same.
constexpr Fold Folded{{300, 294}, "mailbox-editor", 250};
constexpr Fold Unfolded{{300, 390}, "mailbox-editor-advanced", 346};

// The sign-in methods as the list shows them (protocol names, as "SSL" is) and as MailBox.ini stores them.
const std::pair<QString, QString> SignInMethods[] = {{QStringLiteral("USER/PASS"), MailboxKeys::AuthUser},
                                                     {QStringLiteral("PLAIN"), MailboxKeys::AuthPlain},
                                                     {QStringLiteral("XOAUTH2"), MailboxKeys::AuthXOAuth2},
                                                     {QStringLiteral("OAUTHBEARER"), MailboxKeys::AuthOAuthBearer}};

// Writes `value`, or removes the key when it holds the default, so mailboxes
// that never use a setting keep their section as it was.
void writeUnlessDefault(IniFile& file, const QString& section, const QString& key, const QString& value,
                        const QString& defaultValue) {
    // The comparison ignores letter case, so a value that differs from the default only in case
    // also erases the key.
    if (value.compare(defaultValue, Qt::CaseInsensitive) == 0) file.eraseKey(section, key);
    else file.writeString(section, key, value);
}

}  // namespace

// keyring_ takes keyringWait_ while it is being built, so keyringWait_ must stay declared before
// keyring_ in the class; members are built in declaration order.
MailboxEditor::MailboxEditor(SettingsStore& settings, const LanguageCatalogue& catalogue, InformationDialog& information,
                             ConfirmationDialog& confirmation)
    : SkinnedWindow({QStringLiteral("Mail boxes"), Folded.size, QString::fromLatin1(Folded.background),
                     QPoint(16, 38), /*escapeCloses=*/false}),
      nameLabel(Skin::label(this, catalogue.text(Texts::Mailbox::Mailbox), 82, 64)),
      nameBox(Skin::placed<QComboBox>(this, QRect(80, 80, 145, 22))),
      serverLabel(Skin::label(this, catalogue.text(Texts::Mailbox::PopServer), 26, 112)),
      serverField(Skin::placed<QLineEdit>(this, QRect(24, 128, 156, 22))),
      portLabel(Skin::label(this, catalogue.text(Texts::Mailbox::Port), 186, 112)),
      portField(Skin::placed<QLineEdit>(this, QRect(184, 128, 48, 22))),
      sslBox(Skin::placed<QCheckBox>(this, QRect(238, 135, 46, 17))),
      loginLabel(Skin::label(this, catalogue.text(Texts::Mailbox::Login), 26, 160)),
      loginField(Skin::placed<QLineEdit>(this, QRect(24, 176, 120, 22))),
      passwordLabel(Skin::label(this, catalogue.text(Texts::Mailbox::Password), 154, 160)),
      passwordField(Skin::placed<QLineEdit>(this, QRect(152, 176, 120, 22))),
      keyringBox(Skin::placed<QCheckBox>(this, QRect(24, 204, 252, 18))),
      advancedToggle(Skin::placed<ClickableLabel>(this, QRect(26, 228, 250, 16))),
      commandLabel(Skin::label(this, catalogue.text(Texts::Mailbox::PasswordCommand), 26, 250)),
      commandField(Skin::placed<QLineEdit>(this, QRect(24, 266, 252, 22))),
      signInLabel(Skin::label(this, catalogue.text(Texts::Mailbox::SignIn), 26, 298)),
      signInBox(Skin::placed<QComboBox>(this, QRect(24, 314, 130, 22))),
      saveButton(this, QStringLiteral("wide-button1"), QRect(22, Folded.buttonsTop, 124, 26),
                 QRect(40, Folded.buttonsTop + 6, 90, 14)),
      deleteButton(this, QStringLiteral("wide-button2"), QRect(154, Folded.buttonsTop, 124, 26),
                   QRect(172, Folded.buttonsTop + 6, 90, 14)),
      cornerCloseButton(this, QStringLiteral("close"), QRect(266, 20, 19, 19)),
      settings_(settings),
      catalogue_(catalogue),
      information_(information),
      confirmation_(confirmation),
      keyring_(catalogue, keyringWait_) {
    setActionTitle(catalogue.text(Texts::Menu::Item2));
    saveButton.caption->setText(catalogue.text(Texts::Buttons::Save));
    deleteButton.caption->setText(catalogue.text(Texts::Buttons::Delete));
    // Every button is registered with the window, and the corner button also becomes its close
    // button.
    for (ImageButton* button : {&saveButton, &deleteButton, &cornerCloseButton}) addButton(*button);
    setCloseButton(cornerCloseButton);

    nameBox->setEditable(true);
    nameBox->setInsertPolicy(QComboBox::NoInsert);  // Enter adds nothing: only Save stores a name
    // Completion is ours (stored letter case, first name in file order), and the
    // name stays as typed when the field loses focus or takes Enter.
    nameBox->setCompleter(nullptr);
    disconnect(nameBox->lineEdit(), &QLineEdit::editingFinished, nameBox, nullptr);
    disconnect(nameBox->lineEdit(), &QLineEdit::returnPressed, nameBox, nullptr);
    // The filter sees each key press before the line edit handles it and emits textEdited, so
    // erasing_ is already set when completeName runs.
    nameBox->lineEdit()->installEventFilter(this);
    portField->setText(DefaultPort);
    NumberField::acceptDigitsOnly(portField);
    sslBox->setText(QStringLiteral("SSL"));
    keyringBox->setText(catalogue.text(Texts::Mailbox::KeepInKeyring));
    advancedToggle->setCursor(Qt::PointingHandCursor);
    Skin::setTextColour(advancedToggle, ImageButton::HoverCaptionColour);
    // Each item shows the protocol name and holds the stored key as its data, which loadMailbox
    // looks up and writeMailbox writes.
    for (const auto& [shown, stored] : SignInMethods) signInBox->addItem(shown, stored);
    // Building the window folded also gives advancedToggle its first caption.
    showAdvanced(false);
    Skin::tabOrder({nameBox, serverField, portField, sslBox, loginField, passwordField, keyringBox, commandField,
                    signInBox});
    closeOnEscape({nameBox, serverField, loginField, passwordField, commandField});

    // Loading on every text change fills in the fields as soon as the typed or completed text
    // names a stored mailbox. The activated connection covers picking the item that is already
    // shown, which leaves the text unchanged.
    connect(nameBox, &QComboBox::editTextChanged, this, &MailboxEditor::loadMailbox);
    connect(nameBox, &QComboBox::activated, this, &MailboxEditor::loadMailbox);
    // textEdited fires only for user edits and not for setText, so the text that completeName sets
    // does not call completeName again. It still fires editTextChanged, which loads the completed
    // mailbox.
    connect(nameBox->lineEdit(), &QLineEdit::textEdited, this, &MailboxEditor::completeName);
    // clicked fires on both ticking and unticking, so either one sets the port to 995.
    connect(sslBox, &QCheckBox::clicked, this, &MailboxEditor::sslClicked);
    // A hidden command field means the window is folded now, so a click toggles the fold.
    connect(advancedToggle, &ClickableLabel::clicked, this, [this] { showAdvanced(commandField->isHidden()); });
    connect(commandField, &QLineEdit::textChanged, this, &MailboxEditor::commandChanged);
    connect(&saveButton, &ImageButton::clicked, this, &MailboxEditor::save);
    connect(&deleteButton, &ImageButton::clicked, this, &MailboxEditor::deleteMailbox);
    connect(&cornerCloseButton, &ImageButton::clicked, this, &MailboxEditor::closeWindow);
}

// Under the blocker, setCurrentIndex(0) also puts the first stored name into the edit text without
// calling loadMailbox. With an empty list, the name field stays blank.
void MailboxEditor::prepareForShowing() {
    {
        // Filling the list is no change by the user: the entry is loaded once, below.
        const QSignalBlocker quiet(nameBox);
        nameBox->clear();
        nameBox->addItems(settings_.mailboxNames());
        nameBox->setEditText(QString());
        if (nameBox->count() > 0) nameBox->setCurrentIndex(0);
    }
    // The resets matter when there is no mailbox; otherwise loadMailbox overwrites them. The fold
    // is left as it was.
    serverField->clear();
    portField->setText(DefaultPort);
    loginField->clear();
    passwordField->clear();
    passwordField->setPlaceholderText(QString());
    keyringBox->setChecked(false);
    keyringBox->setText(catalogue_.text(Texts::Mailbox::KeepInKeyring));
    commandField->clear();
    signInBox->setCurrentIndex(0);
    if (nameBox->count() > 0) loadMailbox();
}

// Folding only hides the Advanced widgets, so their contents stay and are still saved.
void MailboxEditor::showAdvanced(bool shown) {
    const Fold& fold = shown ? Unfolded : Folded;
    setSurface(fold.size, QString::fromLatin1(fold.background));
    saveButton.moveToTop(fold.buttonsTop);
    deleteButton.moveToTop(fold.buttonsTop);
    for (QWidget* part : std::initializer_list<QWidget*>{commandLabel, commandField, signInLabel, signInBox})
        part->setVisible(shown);
    // The marker before the caption changes with the fold state.
    advancedToggle->setText((shown ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 ")) +
                            catalogue_.text(Texts::Mailbox::Advanced));
}

void MailboxEditor::commandChanged() {
    // A command made of spaces alone counts as none here; save trims it before the later checks,
    // so they agree.
    const bool ownPassword = commandField->text().trimmed().isEmpty();
    passwordField->setEnabled(ownPassword);
    keyringBox->setEnabled(ownPassword);
}

// With an empty list, the fields keep whatever was typed, so the first mailbox can be entered from
// scratch.
void MailboxEditor::loadMailbox() {
    if (nameBox->count() == 0) return;
    const MailboxEntry entry = settings_.mailbox(nameBox->currentText(), MailboxKeys::PortDefaultForReader);
    serverField->setText(entry.popServer);
    portField->setText(QString::number(entry.port));
    loginField->setText(entry.login);
    passwordField->setText(entry.password);
    // Keyring passwords are not read back; the placeholder shows that one is held there.
    passwordField->setPlaceholderText(entry.passwordInKeyring ? catalogue_.text(Texts::Mailbox::InKeyring) : QString());
    sslBox->setChecked(entry.ssl);
    keyringBox->setChecked(entry.passwordInKeyring);
    // A password kept in the file is offered a move into the keyring.
    const bool passwordInFile = !entry.passwordInKeyring && !entry.password.isEmpty();
    keyringBox->setText(catalogue_.text(passwordInFile ? Texts::Mailbox::MoveToKeyring : Texts::Mailbox::KeepInKeyring));
    commandField->setText(entry.passwordCommand);
    // A value this version does not know stays selected as none, and is kept by a save.
    signInBox->setCurrentIndex(signInBox->findData(entry.auth.toLower()));
    // This only unfolds and never folds, so after a mailbox that uses these settings the window
    // stays unfolded for the next one.
    if (!entry.passwordCommand.isEmpty() || signInBox->currentIndex() != 0) showAdvanced(true);
}

bool MailboxEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Any other key clears the flag, so completion resumes with the next letter typed.
        erasing_ = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    // The event goes on to the base filter, so the key still reaches the field.
    return SkinnedWindow::eventFilter(watched, event);
}

void MailboxEditor::completeName(const QString& typed) {
    QLineEdit* name = nameBox->lineEdit();
    // Completion happens only while typing at the end of the text. Editing in the middle, or
    // erasing, leaves the text as it is.
    if (erasing_ || typed.isEmpty() || name->cursorPosition() != typed.size()) return;
    // List order decides ties. With "Work" before "workshop", typing "wo" gives "Work" with "rk"
    // selected (start 2, length 2).
    for (int i = 0; i < nameBox->count(); ++i) {
        const QString stored = nameBox->itemText(i);
        if (!stored.startsWith(typed, Qt::CaseInsensitive)) continue;
        name->setText(stored);
        // The added part is selected, so typing on replaces it.
        name->setSelection(typed.size(), stored.size() - typed.size());
        return;
    }
}

// The checks run in a fixed order and only the first failure is shown. An empty port field gives
// port 0, which fails the range check.
QString MailboxEditor::saveRefusal(int port, const MailboxEntry& stored) const {
    const QString portMessage = catalogue_.text(Texts::Mailbox::Error3) + PortRange;
    const bool commandGiven = !commandField->text().isEmpty();
    // A password already in the keyring stays there when the field is left empty.
    const bool passwordKept = keyringBox->isChecked() && stored.passwordInKeyring;
    if (nameBox->currentText().isEmpty()) return catalogue_.text(Texts::Mailbox::Error1);
    if (serverField->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error2);
    // 19 is refused and 20 is accepted; 65536 is refused.
    if (port < 20 || port > 65535) return portMessage;
    if (loginField->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error4);
    if (passwordField->text().isEmpty() && !commandGiven && !passwordKept)
        return catalogue_.text(Texts::Mailbox::Error5);
    // STLS starts on the plain port; 110 with SSL would be a contradiction.
    if (port == 110 && sslBox->isChecked()) return portMessage;
    // A command is refused when PasswordCommand::split's result tests false for it.
    if (commandGiven && !PasswordCommand::split(commandField->text()))
        return catalogue_.text(Texts::Mailbox::CommandInvalid);
    return QString();
}

void MailboxEditor::save() {
    // A click that arrives while a keyring write or removal is under way does nothing.
    if (waitingForKeyring_) return;
    const QString name = nameBox->currentText();
    // Whether the name is new is decided before anything is written; the name itself is not
    // trimmed.
    const bool isNew = !settings_.mailboxes().sectionExists(name);
    // The trimmed text is written back into the fields, so the checks, the file and the window all
    // see the same values.
    for (QLineEdit* edit : {serverField, portField, loginField, passwordField, commandField})
        edit->setText(edit->text().trimmed());
    const int port = NumberField::valueOrZero(portField->text());
    // The entry as it was before the save. It tells whether a keyring password is kept, whether
    // the server changed, and whether a password moved.
    const MailboxEntry stored = settings_.mailbox(name, MailboxKeys::PortDefaultForReader);
    if (const QString refusal = saveRefusal(port, stored); !refusal.isEmpty())
        return information_.showMessage(refusal, this);
    // Only overwriting an existing mailbox asks for confirmation; a new one is saved at once.
    if (!isNew && !confirmation_.ask(catalogue_.text(Texts::Mailbox::Question1), this)) return;

    // A password command overrides the keyring box: with a command, nothing goes to the keyring.
    const bool inKeyring = commandField->text().isEmpty() && keyringBox->isChecked();
    // When the keyring box is ticked and the field is empty, nothing is written to the keyring and
    // the stored keyring password stays.
    if (inKeyring && !passwordField->text().isEmpty()) {
        // The keyring first: when it fails, the mailbox keeps what it had.
        waitingForKeyring_ = true;
        try {
            keyring_.write(name, passwordField->text());
        } catch (const CredentialError& error) {
            waitingForKeyring_ = false;
            // Returning here, before writeMailbox, leaves the file untouched.
            return information_.showMessage(error.message() + u'\r' + catalogue_.text(Texts::Mailbox::NothingSaved), this);
        }
        waitingForKeyring_ = false;
    }
    bool certificateForgotten = false;
    try {
        writeMailbox(name, port, inKeyring);
        // Another server, port or way in shows another certificate; saving after
        // a certificate was refused is how the user trusts the new one.
        const bool otherServer = stored.popServer != serverField->text() || stored.port != port ||
                                 stored.ssl != sslBox->isChecked();
        // Only existing mailboxes can have a certificate to forget; the result adds a line to the
        // report.
        if (!isNew && (otherServer || stored.certificateRefused))
            certificateForgotten = settings_.forgetCertificate(name);
        // The flush is inside the try, so a failure to write the file is reported like a failed
        // write.
        settings_.mailboxes().flush();
    } catch (const IniFileError& error) {
        return showErrorReport(this, error.message());
    }
    // A password moved when it had been in the file and now goes to the keyring.
    const bool moved = inKeyring && !stored.passwordInKeyring && !stored.password.isEmpty();
    // Leaving the keyring (box unticked, or a command given) removes the old keyring entry only
    // after the file is flushed; a failure there only adds a note.
    const QString keyringNote = stored.passwordInKeyring && !inKeyring ? forgetKeyringPassword(name) : QString();
    // The refresh lists a new name, but it selects the first stored name again, not the one just
    // saved.
    prepareForShowing();
    QString report = catalogue_.text(isNew ? Texts::Mailbox::Report1 : Texts::Mailbox::Report2);
    if (certificateForgotten) report += u'\r' + catalogue_.text(Texts::Mailbox::Report4);
    if (moved) report += u'\r' + catalogue_.text(Texts::Mailbox::PasswordMoved);
    if (!keyringNote.isEmpty()) report += u'\r' + keyringNote;
    information_.showMessage(report, this);
}

// Callers catch IniFileError around this and flush afterwards; nothing is flushed here.
void MailboxEditor::writeMailbox(const QString& name, int port, bool inKeyring) {
    using namespace MailboxKeys;
    IniFile& mailboxes = settings_.mailboxes();
    const bool ownPassword = commandField->text().isEmpty() && !inKeyring;
    mailboxes.writeString(name, PopServer, serverField->text());
    mailboxes.writeInteger(name, Port, port);
    mailboxes.writeString(name, Login, loginField->text());
    // Example: with a command, inKeyring is false and ownPassword is false, so Password is written
    // empty and the password store is written as file.
    mailboxes.writeString(name, Password, ownPassword ? passwordField->text() : QString());
    mailboxes.writeBool(name, SSL, sslBox->isChecked());
    writeUnlessDefault(mailboxes, name, PasswordStore, inKeyring ? PasswordStoreKeyring : PasswordStoreFile,
                       PasswordStoreDefault);
    writeUnlessDefault(mailboxes, name, MailboxKeys::PasswordCommand, commandField->text(), PasswordCommandDefault);
    if (signInBox->currentIndex() >= 0)
        writeUnlessDefault(mailboxes, name, Auth, signInBox->currentData().toString(), AuthDefault);
}

QString MailboxEditor::forgetKeyringPassword(const QString& name) {
    waitingForKeyring_ = true;
    QString note;
    try {
        keyring_.remove(name);
    } catch (const CredentialError&) {
        note = catalogue_.text(Texts::Mailbox::KeyringNotCleared);
    }
    waitingForKeyring_ = false;
    return note;
}

// Only a stored section can be deleted; an unknown name gets the Error6 message.
void MailboxEditor::deleteMailbox() {
    if (waitingForKeyring_) return;
    const QString name = nameBox->currentText();
    if (!settings_.mailboxes().sectionExists(name)) return inform(Texts::Mailbox::Error6);
    if (!confirmation_.ask(catalogue_.text(Texts::Mailbox::Question2), this)) return;
    // The keyring flag is read before erasing, because the entry is gone afterwards.
    const bool inKeyring = settings_.mailbox(name, MailboxKeys::PortDefaultForReader).passwordInKeyring;
    try {
        settings_.mailboxes().eraseSection(name);
        settings_.mailboxes().flush();
    } catch (const IniFileError& error) {
        return showErrorReport(this, error.message());
    }
    // The keyring entry is removed only once the section is gone from the flushed file; a failure
    // only adds a line to the report.
    const QString keyringNote = inKeyring ? forgetKeyringPassword(name) : QString();
    prepareForShowing();
    QString report = catalogue_.text(Texts::Mailbox::Report3);
    if (!keyringNote.isEmpty()) report += u'\r' + keyringNote;
    information_.showMessage(report, this);
}

// Shows a catalogue text over this window.
void MailboxEditor::inform(const CatalogueText& text) { information_.showMessage(catalogue_.text(text), this); }
