#include "ui/mailboxes/mailbox_editor.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/error_report.h"
#include "ui/dialogs/number_field.h"
#include "ui/dialogs/skin.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

const QString DefaultPort = QStringLiteral("110");
const QString PortRange = QStringLiteral("\r(20-65535)");

}  // namespace

MailboxEditor::MailboxEditor(SettingsStore& settings, const LanguageCatalogue& catalogue, InformationDialog& information,
                             ConfirmationDialog& confirmation)
    : SkinnedWindow({QStringLiteral("Mail boxes"), QSize(300, 250), QStringLiteral("window"), QPoint(16, 38),
                    /*escapeCloses=*/false}),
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
      saveButton(this, QStringLiteral("wide-button1"), QRect(22, 206, 124, 26), QRect(40, 212, 90, 14)),
      deleteButton(this, QStringLiteral("wide-button2"), QRect(154, 206, 124, 26), QRect(172, 212, 90, 14)),
      cornerCloseButton(this, QStringLiteral("close"), QRect(266, 20, 19, 19)),
      settings_(settings),
      catalogue_(catalogue),
      information_(information),
      confirmation_(confirmation) {
    setActionTitle(catalogue.text(Texts::Menu::Item2));
    saveButton.caption->setText(catalogue.text(Texts::Buttons::Save));
    deleteButton.caption->setText(catalogue.text(Texts::Buttons::Delete));
    for (ImageButton* button : {&saveButton, &deleteButton, &cornerCloseButton}) addButton(*button);
    setCloseButton(cornerCloseButton);

    nameBox->setEditable(true);
    nameBox->setInsertPolicy(QComboBox::NoInsert);  // Enter adds nothing: only Save stores a name
    // Completion is ours (stored letter case, first name in file order), and the
    // name stays as typed when the field loses focus or takes Enter.
    nameBox->setCompleter(nullptr);
    disconnect(nameBox->lineEdit(), &QLineEdit::editingFinished, nameBox, nullptr);
    disconnect(nameBox->lineEdit(), &QLineEdit::returnPressed, nameBox, nullptr);
    nameBox->lineEdit()->installEventFilter(this);
    portField->setText(DefaultPort);
    NumberField::acceptDigitsOnly(portField);
    sslBox->setText(QStringLiteral("SSL"));
    Skin::tabOrder({nameBox, serverField, portField, sslBox, loginField, passwordField});
    closeOnEscape({nameBox, serverField, loginField, passwordField});

    connect(nameBox, &QComboBox::editTextChanged, this, &MailboxEditor::loadMailbox);
    connect(nameBox, &QComboBox::activated, this, &MailboxEditor::loadMailbox);
    connect(nameBox->lineEdit(), &QLineEdit::textEdited, this, &MailboxEditor::completeName);
    connect(sslBox, &QCheckBox::clicked, this, &MailboxEditor::sslClicked);
    connect(&saveButton, &ImageButton::clicked, this, &MailboxEditor::save);
    connect(&deleteButton, &ImageButton::clicked, this, &MailboxEditor::deleteMailbox);
    connect(&cornerCloseButton, &ImageButton::clicked, this, &MailboxEditor::closeWindow);
}

void MailboxEditor::prepareForShowing() {
    {
        // Filling the list is no change by the user: the entry is loaded once, below.
        const QSignalBlocker quiet(nameBox);
        nameBox->clear();
        nameBox->addItems(settings_.mailboxNames());
        nameBox->setEditText(QString());
        if (nameBox->count() > 0) nameBox->setCurrentIndex(0);
    }
    serverField->clear();
    portField->setText(DefaultPort);
    loginField->clear();
    passwordField->clear();
    if (nameBox->count() > 0) loadMailbox();
}

void MailboxEditor::loadMailbox() {
    if (nameBox->count() == 0) return;
    const MailboxEntry entry = settings_.mailbox(nameBox->currentText(), MailboxKeys::PortDefaultForReader);
    serverField->setText(entry.popServer);
    portField->setText(QString::number(entry.port));
    loginField->setText(entry.login);
    passwordField->setText(entry.password);
    sslBox->setChecked(entry.ssl);
}

bool MailboxEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        erasing_ = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void MailboxEditor::completeName(const QString& typed) {
    QLineEdit* name = nameBox->lineEdit();
    if (erasing_ || typed.isEmpty() || name->cursorPosition() != typed.size()) return;
    for (int i = 0; i < nameBox->count(); ++i) {
        const QString stored = nameBox->itemText(i);
        if (!stored.startsWith(typed, Qt::CaseInsensitive)) continue;
        name->setText(stored);
        // The added part is selected, so typing on replaces it.
        name->setSelection(typed.size(), stored.size() - typed.size());
        return;
    }
}

QString MailboxEditor::saveRefusal(int port) const {
    const QString portMessage = catalogue_.text(Texts::Mailbox::Error3) + PortRange;
    if (nameBox->currentText().isEmpty()) return catalogue_.text(Texts::Mailbox::Error1);
    if (serverField->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error2);
    if (port < 20 || port > 65535) return portMessage;
    if (loginField->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error4);
    if (passwordField->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error5);
    // STLS starts on the plain port; 110 with SSL would be a contradiction.
    if (port == 110 && sslBox->isChecked()) return portMessage;
    return QString();
}

void MailboxEditor::save() {
    const QString name = nameBox->currentText();
    const bool isNew = !settings_.mailboxes().sectionExists(name);
    for (QLineEdit* edit : {serverField, portField, loginField, passwordField}) edit->setText(edit->text().trimmed());
    const int port = NumberField::valueOrZero(portField->text());
    if (const QString refusal = saveRefusal(port); !refusal.isEmpty()) return information_.showMessage(refusal, this);
    if (!isNew && !confirmation_.ask(catalogue_.text(Texts::Mailbox::Question1), this)) return;

    const MailboxEntry stored = settings_.mailbox(name, MailboxKeys::PortDefaultForReader);
    IniFile& mailboxes = settings_.mailboxes();
    bool certificateForgotten = false;
    try {
        mailboxes.writeString(name, MailboxKeys::PopServer, serverField->text());
        mailboxes.writeInteger(name, MailboxKeys::Port, port);
        mailboxes.writeString(name, MailboxKeys::Login, loginField->text());
        mailboxes.writeString(name, MailboxKeys::Password, passwordField->text());
        mailboxes.writeBool(name, MailboxKeys::SSL, sslBox->isChecked());
        // Another server, port or way in shows another certificate; saving after
        // a certificate was refused is how the user trusts the new one.
        const bool otherServer = stored.popServer != serverField->text() || stored.port != port ||
                                 stored.ssl != sslBox->isChecked();
        if (!isNew && (otherServer || stored.certificateRefused))
            certificateForgotten = settings_.forgetCertificate(name);
        mailboxes.flush();
    } catch (const IniFileError& error) {
        return showErrorReport(this, error.message());
    }
    prepareForShowing();
    QString report = catalogue_.text(isNew ? Texts::Mailbox::Report1 : Texts::Mailbox::Report2);
    if (certificateForgotten) report += u'\r' + catalogue_.text(Texts::Mailbox::Report4);
    information_.showMessage(report, this);
}

void MailboxEditor::deleteMailbox() {
    const QString name = nameBox->currentText();
    if (!settings_.mailboxes().sectionExists(name)) return inform(Texts::Mailbox::Error6);
    if (!confirmation_.ask(catalogue_.text(Texts::Mailbox::Question2), this)) return;
    try {
        settings_.mailboxes().eraseSection(name);
        settings_.mailboxes().flush();
    } catch (const IniFileError& error) {
        return showErrorReport(this, error.message());
    }
    prepareForShowing();
    inform(Texts::Mailbox::Report3);
}

void MailboxEditor::inform(const CatalogueText& text) { information_.showMessage(catalogue_.text(text), this); }
