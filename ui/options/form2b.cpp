/*
 * Shows and stores the six options of the options file and keeps the autostart entry in step with
 * the autorun box. ActivateForm fills the fields from the settings, and Check1Click enables the
 * sound file controls only while sound is on. Button1Click refuses an interval outside 1-120,
 * writes and flushes the options, then writes or removes the autostart entry, reports and closes.
 */
#include "ui/options/form2b.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/error_report.h"
#include "ui/dialogs/number_field.h"
#include "ui/dialogs/skin.h"
#include "ui/options/autostart_entry.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace {

// Appended to the interval error so the allowed range appears on its own line.
const QString IntervalRange = QStringLiteral("\r(1-120)");

// The label is sized to its text and placed beside a bare checkbox; clicks on it are forwarded to
// the box in the constructor.
ClickableLabel* checkLabel(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new ClickableLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// The catalogue is read again from the tray's last file before the captions are taken.
const LanguageCatalogue& reloaded(LanguageCatalogue& catalogue) {
    // Reloads the file the catalogue last loaded, and returns the same catalogue so the call fits
    // inside an initializer.
    catalogue.loadFile(catalogue.loadedFile());
    return catalogue;
}

}  // namespace

// Label1 is built first among the members, so the catalogue is reloaded before any other caption
// is read. Keep it first in the class if the order of members changes.
TForm2b::TForm2b(SettingsStore& settings, LanguageCatalogue& catalogue, TForm4a& information)
    : SkinnedWindow({QStringLiteral("Options"), QSize(300, 280), QStringLiteral("options"), QPoint(32, 38),
                     /*escapeCloses=*/false}),
      Label1(Skin::fixedLabel(this, reloaded(catalogue).text(Texts::Options::TimeInterval), QRect(26, 62, 135, 28),
                              Qt::AlignRight | Qt::AlignVCenter, /*wordWrap=*/true)),
      Edit1(Skin::placed<QLineEdit>(this, QRect(174, 64, 70, 22))),
      Check1(Skin::placed<QCheckBox>(this, QRect(24, 96, 17, 17))),
      CheckLabel1(checkLabel(this, catalogue.text(Texts::Options::PlaySound), 44, 97)),
      Edit2(Skin::placed<QLineEdit>(this, QRect(24, 116, 220, 22))),
      FolderButton(this, QStringLiteral("folder"), QRect(250, 115, 24, 24)),
      Check2(Skin::placed<QCheckBox>(this, QRect(24, 150, 17, 17))),
      CheckLabel2(checkLabel(this, catalogue.text(Texts::Options::Autorun), 44, 152)),
      Check3(Skin::placed<QCheckBox>(this, QRect(24, 176, 17, 17))),
      CheckLabel3(checkLabel(this, catalogue.text(Texts::Options::NewMessages), 44, 178)),
      Label2(Skin::rightAlignedLabel(this, catalogue.text(Texts::Options::Language), 58, 206, 50)),
      LanguageBox(Skin::placed<QComboBox>(this, QRect(114, 202, 130, 22))),
      Button1(this, QStringLiteral("wide-button1"), QRect(22, 238, 124, 26), QRect(40, 244, 90, 14)),
      Button2(this, QStringLiteral("wide-button2"), QRect(154, 238, 124, 26), QRect(172, 244, 90, 14)),
      Button3(this, QStringLiteral("close"), QRect(266, 20, 19, 19)),
      settings_(settings),
      catalogue_(catalogue),
      information_(information) {
    setActionTitle(catalogue.text(Texts::Menu::Item3));
    Button1.Label->setText(catalogue.text(Texts::Buttons::Apply));
    Button2.Label->setText(catalogue.text(Texts::Buttons::Close));
    for (ImageButton* button : {&Button1, &Button2, &Button3, &FolderButton}) addButton(*button);
    setCloseButton(Button3);

    // A fixed width replaces the width adjustSize gave this caption.
    CheckLabel3->resize(222, 14);
    NumberField::acceptDigitsOnly(Edit1);
    // Read-only, so only the file dialog sets the sound file.
    Edit2->setReadOnly(true);
    LanguageBox->addItems(LanguageCatalogue::languageNames());
    for (ClickableLabel* label : {CheckLabel1, CheckLabel2, CheckLabel3}) label->setCursor(Qt::PointingHandCursor);
    Skin::tabOrder({Edit1, Check1, Check2, Edit2, LanguageBox, Check3});
    closeOnEscape({LanguageBox, Edit2});

    // The labels call click, so toggled fires just as it does for a direct click on the box.
    connect(CheckLabel1, &ClickableLabel::clicked, Check1, &QCheckBox::click);
    connect(CheckLabel2, &ClickableLabel::clicked, Check2, &QCheckBox::click);
    connect(CheckLabel3, &ClickableLabel::clicked, Check3, &QCheckBox::click);
    connect(Check1, &QCheckBox::toggled, this, &TForm2b::Check1Click);
    connect(&FolderButton, &ImageButton::clicked, this, &TForm2b::FolderButtonClick);
    connect(&Button1, &ImageButton::clicked, this, &TForm2b::Button1Click);
    connect(&Button2, &ImageButton::clicked, this, &TForm2b::Button2Click);
    // The corner button and the Close button both close without saving.
    connect(&Button3, &ImageButton::clicked, this, &TForm2b::Button2Click);
}

void TForm2b::ActivateForm() {
    using namespace OptionKeys;
    const IniFile& options = settings_.options();
    Edit1->setText(QString::number(settings_.timeInterval()));
    Check1->setChecked(options.readBool(Section, PlaySound, PlaySoundDefault));
    // setChecked emits toggled only when the state changes, so the enabling is applied here for a
    // box that was already in that state.
    Check1Click();
    Edit2->setText(options.readString(Section, SoundFile, SoundFileDefault));
    Check2->setChecked(options.readBool(Section, AutoRun, AutoRunDefault));
    Check3->setChecked(settings_.newMessagesOnly());
    const int language = settings_.languageIndex();
    // A stored index outside the list leaves nothing selected, and Apply then writes -1.
    LanguageBox->setCurrentIndex(language >= 0 && language < LanguageBox->count() ? language : -1);
}

void TForm2b::Check1Click() {
    Edit2->setEnabled(Check1->isChecked());
    FolderButton.setEnabled(Check1->isChecked());
}

void TForm2b::FolderButtonClick() {
    // Only .wav files are offered; cancelling gives an empty name and keeps the old file.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.wav"));
    if (!file.isEmpty()) Edit2->setText(file);
}

void TForm2b::Button1Click() {
    const int interval = NumberField::valueOrZero(Edit1->text());
    // 0, which includes an empty field, and 121 are refused; 1 and 120 are accepted. The window
    // stays open.
    if (interval <= 0 || interval > 120)
        return information_.ShowMessage(catalogue_.text(Texts::Options::Error1) + IntervalRange);

    using namespace OptionKeys;
    IniFile& options = settings_.options();
    try {
        options.writeInteger(Section, TimeInterval, interval);
        options.writeBool(Section, PlaySound, Check1->isChecked());
        options.writeString(Section, SoundFile, Edit2->text());
        options.writeBool(Section, AutoRun, Check2->isChecked());
        options.writeInteger(Section, Language, LanguageBox->currentIndex());
        options.writeBool(Section, NewMessages, Check3->isChecked());
        // All six values are flushed together inside the try, so a write failure is shown and the
        // window stays open.
        options.flush();
    } catch (const EIniFileException& error) {
        return ShowErrorReport(this, error.message());
    }
    // The autostart entry follows the box on every apply, whether or not the box changed.
    if (Check2->isChecked())
        AutostartEntry::write(QCoreApplication::applicationFilePath());
    else
        AutostartEntry::remove();
    information_.ShowMessage(catalogue_.text(Texts::Options::Report1));
    // The window closes only after a successful save and report.
    close();
}
