/*
 * Edits the mailbox sections of the settings store. The combo box lists the stored names, and each
 * change of the name reloads the server, port, login, password and SSL flag from the store. Save
 * validates the trimmed fields and writes them under the name; Delete erases the name's section.
 * Both ask first where needed and report through the shared Information and Confirmation dialogs.
 * After a successful write, ActivateForm refills the list and fields from the store.
 */
#include "ui/mailboxes/form2a.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/error_report.h"
#include "ui/dialogs/number_field.h"
#include "ui/dialogs/skin.h"

#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

// Used for a blank form and after each refill; it is the plain POP3 port.
const QString DefaultPort = QStringLiteral("110");
// Appended to the port error text; the leading \r puts the range on its own line in the message
// label.
const QString PortRange = QStringLiteral("\r(20-65535)");

}  // namespace

TForm2a::TForm2a(SettingsStore& settings, const LanguageCatalogue& catalogue, TForm4a& information,
                 TForm4b& confirmation)
    : SkinnedWindow({QStringLiteral("Mail boxes"), QSize(300, 250), QStringLiteral("window"), QPoint(16, 38),
                     /*escapeCloses=*/false}),
      BoxLabel(Skin::label(this, catalogue.text(Texts::Mailbox::Mailbox), 82, 64)),
      MBox(Skin::placed<QComboBox>(this, QRect(80, 80, 145, 22))),
      Label1(Skin::label(this, catalogue.text(Texts::Mailbox::PopServer), 26, 112)),
      Edit1(Skin::placed<QLineEdit>(this, QRect(24, 128, 156, 22))),
      Label2(Skin::label(this, catalogue.text(Texts::Mailbox::Port), 186, 112)),
      Edit2(Skin::placed<QLineEdit>(this, QRect(184, 128, 48, 22))),
      CheckBox1(Skin::placed<QCheckBox>(this, QRect(238, 135, 40, 17))),
      Label3(Skin::label(this, catalogue.text(Texts::Mailbox::Login), 26, 160)),
      Edit3(Skin::placed<QLineEdit>(this, QRect(24, 176, 120, 22))),
      Label4(Skin::label(this, catalogue.text(Texts::Mailbox::Password), 154, 160)),
      Edit4(Skin::placed<QLineEdit>(this, QRect(152, 176, 120, 22))),
      Button1(this, QStringLiteral("wide-button1"), QRect(22, 206, 124, 26), QRect(40, 212, 90, 14)),
      Button2(this, QStringLiteral("wide-button2"), QRect(154, 206, 124, 26), QRect(172, 212, 90, 14)),
      Button3(this, QStringLiteral("close"), QRect(266, 20, 19, 19)),
      settings_(settings),
      catalogue_(catalogue),
      information_(information),
      confirmation_(confirmation) {
    setActionTitle(catalogue.text(Texts::Menu::Item2));
    Button1.Label->setText(catalogue.text(Texts::Buttons::Save));
    Button2.Label->setText(catalogue.text(Texts::Buttons::Delete));
    // All three take part in the one-highlighted-at-a-time rule; Button3 also bounds the drag
    // strip.
    for (ImageButton* button : {&Button1, &Button2, &Button3}) addButton(*button);
    setCloseButton(Button3);

    MBox->setEditable(true);
    MBox->setInsertPolicy(QComboBox::NoInsert);  // Enter adds nothing: only Save stores a name
    // Completion is ours (stored letter case, first name in file order), and the
    // name stays as typed when the field loses focus or takes Enter.
    MBox->setCompleter(nullptr);
    disconnect(MBox->lineEdit(), &QLineEdit::editingFinished, MBox, nullptr);
    disconnect(MBox->lineEdit(), &QLineEdit::returnPressed, MBox, nullptr);
    // The filter records whether the last key erased text, which completeName then reads.
    MBox->lineEdit()->installEventFilter(this);
    Edit2->setText(DefaultPort);
    NumberField::acceptDigitsOnly(Edit2);
    CheckBox1->setText(QStringLiteral("SSL"));
    Skin::tabOrder({MBox, Edit1, Edit2, CheckBox1, Edit3, Edit4});
    closeOnEscape({MBox, Edit1, Edit3, Edit4});

    // Every change of the name text, including completion and setEditText, reloads the fields from
    // the store.
    connect(MBox, &QComboBox::editTextChanged, this, &TForm2a::MailBoxChange);
    connect(MBox, &QComboBox::activated, this, &TForm2a::MailBoxChange);
    // textEdited fires only for user typing, not for setText, so the completion's own setText does
    // not trigger it again.
    connect(MBox->lineEdit(), &QLineEdit::textEdited, this, &TForm2a::completeName);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm2a::CheckBox1Click);
    connect(&Button1, &ImageButton::clicked, this, &TForm2a::Button1Click);
    connect(&Button2, &ImageButton::clicked, this, &TForm2a::Button2Click);
    connect(&Button3, &ImageButton::clicked, this, &TForm2a::Button3Click);
}

void TForm2a::ActivateForm() {
    {
        // Filling the list is no change by the user: the entry is loaded once, below.
        const QSignalBlocker quiet(MBox);
        MBox->clear();
        MBox->addItems(settings_.mailboxNames());
        MBox->setEditText(QString());
        if (MBox->count() > 0) MBox->setCurrentIndex(0);
    }
    Edit1->clear();
    // Fields are reset even when names exist, so an empty store leaves a blank form with the
    // default port.
    Edit2->setText(DefaultPort);
    Edit3->clear();
    Edit4->clear();
    if (MBox->count() > 0) MailBoxChange();
}

void TForm2a::MailBoxChange() {
    // With no stored names nothing loads, so a name typed into an empty list keeps the fields as
    // the user typed them.
    if (MBox->count() == 0) return;
    const MailboxEntry entry = settings_.mailbox(MBox->currentText(), MailboxKeys::PortDefaultForReader);
    Edit1->setText(entry.popServer);
    Edit2->setText(QString::number(entry.port));
    Edit3->setText(entry.login);
    Edit4->setText(entry.password);
    CheckBox1->setChecked(entry.ssl);
}

bool TForm2a::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MBox->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // This is set on every key press before the line edit handles it, so any other key clears
        // it before textEdited arrives.
        erasing_ = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void TForm2a::completeName(const QString& typed) {
    QLineEdit* name = MBox->lineEdit();
    // Completes only when typing at the end of the text. After Backspace in "mai" nothing is added
    // back, and typing in mid-name is left alone.
    if (erasing_ || typed.isEmpty() || name->cursorPosition() != typed.size()) return;
    // Scans in list order, so the first match wins. Typing "wo" with "Work" listed before "work2"
    // gives "Work" with "rk" selected. That setText also loads Work's fields through
    // editTextChanged.
    for (int i = 0; i < MBox->count(); ++i) {
        const QString stored = MBox->itemText(i);
        if (!stored.startsWith(typed, Qt::CaseInsensitive)) continue;
        name->setText(stored);
        // The added part is selected, so typing on replaces it.
        name->setSelection(typed.size(), stored.size() - typed.size());
        return;
    }
}

QString TForm2a::saveRefusal(int port) const {
    // Built up front because two checks return it.
    const QString portMessage = catalogue_.text(Texts::Mailbox::Error3) + PortRange;
    if (MBox->currentText().isEmpty()) return catalogue_.text(Texts::Mailbox::Error1);
    if (Edit1->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error2);
    // The port comes from valueOrZero, so an empty or unparsable field gives 0 and fails here.
    if (port < 20 || port > 65535) return portMessage;
    if (Edit3->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error4);
    if (Edit4->text().isEmpty()) return catalogue_.text(Texts::Mailbox::Error5);
    // STLS starts on the plain port; 110 with SSL would be a contradiction.
    if (port == 110 && CheckBox1->isChecked()) return portMessage;
    return QString();
}

void TForm2a::Button1Click() {
    const QString name = MBox->currentText();
    // Taken before anything is written; it decides both whether an overwrite needs confirming and
    // which report follows.
    const bool isNew = !settings_.mailboxes().sectionExists(name);
    // Trimmed in place, so the checks and the saved values both see the trimmed text; the name
    // itself is not trimmed.
    for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4}) edit->setText(edit->text().trimmed());
    const int port = NumberField::valueOrZero(Edit2->text());
    if (const QString refusal = saveRefusal(port); !refusal.isEmpty()) return information_.ShowMessage(refusal);
    // Overwriting an existing section needs Yes; a new name is saved without asking.
    if (!isNew && !confirmation_.Ask(catalogue_.text(Texts::Mailbox::Question1))) return;

    IniFile& mailboxes = settings_.mailboxes();
    try {
        mailboxes.writeString(name, MailboxKeys::PopServer, Edit1->text());
        mailboxes.writeInteger(name, MailboxKeys::Port, port);
        mailboxes.writeString(name, MailboxKeys::Login, Edit3->text());
        mailboxes.writeString(name, MailboxKeys::Password, Edit4->text());
        mailboxes.writeBool(name, MailboxKeys::SSL, CheckBox1->isChecked());
        mailboxes.flush();
    } catch (const EIniFileException& error) {
        // A write or flush error is reported and the save stops; the form is not refreshed and
        // keeps the fields as entered.
        return ShowErrorReport(this, error.message());
    }
    // Refilled before the report appears, so the list already reflects the save.
    ActivateForm();
    inform(isNew ? Texts::Mailbox::Report1 : Texts::Mailbox::Report2);
}

void TForm2a::Button2Click() {
    const QString name = MBox->currentText();
    // Only names with a stored section can be deleted; the check asks the store, not the list.
    if (!settings_.mailboxes().sectionExists(name)) return inform(Texts::Mailbox::Error6);
    if (!confirmation_.Ask(catalogue_.text(Texts::Mailbox::Question2))) return;
    try {
        settings_.mailboxes().eraseSection(name);
        settings_.mailboxes().flush();
    } catch (const EIniFileException& error) {
        return ShowErrorReport(this, error.message());
    }
    ActivateForm();
    inform(Texts::Mailbox::Report3);
}

// Shows a catalogue text in the Information dialog; the success reports and the delete error both
// use it.
void TForm2a::inform(const CatalogueText& text) { information_.ShowMessage(catalogue_.text(text)); }
