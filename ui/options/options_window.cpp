/*
 * Shows and stores the options of the options file and keeps the autostart entry in step with the
 * autorun box. prepareForShowing fills the fields from the settings, and two toggle handlers
 * enable the sound file controls and the unseen box only while their parent box is ticked. The
 * new-messages box and the unseen box together store a three-way rule. apply refuses an interval
 * outside 1-120, writes and flushes the options, then writes or removes the autostart entry,
 * reports and closes.
 */
#include "ui/options/options_window.h"

#include "settings/catalogue_texts.h"
#include "ui/dialogs/error_report.h"
#include "ui/dialogs/number_field.h"
#include "ui/dialogs/skin.h"
#include "settings/autostart_entry.h"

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

// intervalLabel is built first among the members, so the catalogue is reloaded before any other
// caption is read. The unseen row adds 26 pixels: the window grows from 280 to 306, and the
// language row and buttons move down by 26.
OptionsWindow::OptionsWindow(SettingsStore& settings, LanguageCatalogue& catalogue, InformationDialog& information)
    : SkinnedWindow({QStringLiteral("Options"), QSize(300, 306), QStringLiteral("options"), QPoint(32, 38),
                    /*escapeCloses=*/false}),
      intervalLabel(Skin::fixedLabel(this, reloaded(catalogue).text(Texts::Options::TimeInterval), QRect(26, 62, 135, 28),
                                     Qt::AlignRight | Qt::AlignVCenter, /*wordWrap=*/true)),
      intervalField(Skin::placed<QLineEdit>(this, QRect(174, 64, 70, 22))),
      soundBox(Skin::placed<QCheckBox>(this, QRect(24, 96, 17, 17))),
      soundLabel(checkLabel(this, catalogue.text(Texts::Options::PlaySound), 44, 97)),
      soundFileField(Skin::placed<QLineEdit>(this, QRect(24, 116, 220, 22))),
      browseButton(this, QStringLiteral("folder"), QRect(250, 115, 24, 24)),
      autorunBox(Skin::placed<QCheckBox>(this, QRect(24, 150, 17, 17))),
      autorunLabel(checkLabel(this, catalogue.text(Texts::Options::Autorun), 44, 152)),
      newMessagesBox(Skin::placed<QCheckBox>(this, QRect(24, 176, 17, 17))),
      newMessagesLabel(checkLabel(this, catalogue.text(Texts::Options::NewMessages), 44, 178)),
      unseenBox(Skin::placed<QCheckBox>(this, QRect(44, 198, 17, 17))),
      unseenLabel(checkLabel(this, catalogue.text(Texts::Options::UnseenOnly), 64, 200)),
      languageLabel(Skin::rightAlignedLabel(this, catalogue.text(Texts::Options::Language), 58, 232, 50)),
      languageBox(Skin::placed<QComboBox>(this, QRect(114, 228, 130, 22))),
      applyButton(this, QStringLiteral("wide-button1"), QRect(22, 264, 124, 26), QRect(40, 270, 90, 14)),
      closeButton(this, QStringLiteral("wide-button2"), QRect(154, 264, 124, 26), QRect(172, 270, 90, 14)),
      cornerCloseButton(this, QStringLiteral("close"), QRect(266, 20, 19, 19)),
      settings_(settings),
      catalogue_(catalogue),
      information_(information) {
    setActionTitle(catalogue.text(Texts::Menu::Item3));
    applyButton.caption->setText(catalogue.text(Texts::Buttons::Apply));
    closeButton.caption->setText(catalogue.text(Texts::Buttons::Close));
    for (ImageButton* button : {&applyButton, &closeButton, &cornerCloseButton, &browseButton}) addButton(*button);
    setCloseButton(cornerCloseButton);

    // A fixed width replaces the width adjustSize gave this caption.
    newMessagesLabel->resize(222, 14);
    NumberField::acceptDigitsOnly(intervalField);
    // Read-only, so only the file dialog sets the sound file.
    soundFileField->setReadOnly(true);
    languageBox->addItems(LanguageCatalogue::languageNames());
    for (ClickableLabel* label : {soundLabel, autorunLabel, newMessagesLabel, unseenLabel})
        label->setCursor(Qt::PointingHandCursor);
    Skin::tabOrder({intervalField, soundBox, autorunBox, soundFileField, languageBox, newMessagesBox, unseenBox});
    closeOnEscape({languageBox, soundFileField});

    // The labels call click, so toggled fires just as it does for a direct click on the box.
    connect(soundLabel, &ClickableLabel::clicked, soundBox, &QCheckBox::click);
    connect(autorunLabel, &ClickableLabel::clicked, autorunBox, &QCheckBox::click);
    connect(newMessagesLabel, &ClickableLabel::clicked, newMessagesBox, &QCheckBox::click);
    connect(unseenLabel, &ClickableLabel::clicked, unseenBox, &QCheckBox::click);
    connect(soundBox, &QCheckBox::toggled, this, &OptionsWindow::soundToggled);
    connect(newMessagesBox, &QCheckBox::toggled, this, &OptionsWindow::newMessagesToggled);
    connect(&browseButton, &ImageButton::clicked, this, &OptionsWindow::browseSoundFile);
    connect(&applyButton, &ImageButton::clicked, this, &OptionsWindow::apply);
    connect(&closeButton, &ImageButton::clicked, this, &OptionsWindow::closeWindow);
    connect(&cornerCloseButton, &ImageButton::clicked, this, &OptionsWindow::closeWindow);
}

void OptionsWindow::prepareForShowing() {
    using namespace OptionKeys;
    const IniFile& options = settings_.options();
    intervalField->setText(QString::number(settings_.timeInterval()));
    soundBox->setChecked(options.readBool(Section, PlaySound, PlaySoundDefault));
    // setChecked emits toggled only when the state changes, so both enablings are applied here
    // explicitly.
    soundToggled();
    soundFileField->setText(options.readString(Section, SoundFile, SoundFileDefault));
    autorunBox->setChecked(options.readBool(Section, AutoRun, AutoRunDefault));
    const NewMessagesRule rule = settings_.newMessagesRule();
    // All leaves both boxes unticked, Unseen ticks both, and any other rule ticks only the
    // new-messages box.
    newMessagesBox->setChecked(rule != NewMessagesRule::All);
    unseenBox->setChecked(rule == NewMessagesRule::Unseen);
    newMessagesToggled();
    const int language = settings_.languageIndex();
    // A stored index outside the list leaves nothing selected, and apply then writes -1.
    languageBox->setCurrentIndex(language >= 0 && language < languageBox->count() ? language : -1);
}

void OptionsWindow::soundToggled() {
    soundFileField->setEnabled(soundBox->isChecked());
    browseButton.setEnabled(soundBox->isChecked());
}

void OptionsWindow::newMessagesToggled() {
    unseenBox->setEnabled(newMessagesBox->isChecked());
    // The label is disabled with the box. A tick hidden this way is kept but ignored by apply.
    unseenLabel->setEnabled(newMessagesBox->isChecked());
}

void OptionsWindow::browseSoundFile() {
    // Only .wav files are offered; cancelling gives an empty name and keeps the old file.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.wav"));
    if (!file.isEmpty()) soundFileField->setText(file);
}

void OptionsWindow::apply() {
    const int interval = NumberField::valueOrZero(intervalField->text());
    // 0, which includes an empty field, and 121 are refused; 1 and 120 are accepted. The window
    // stays open.
    if (interval <= 0 || interval > 120)
        return information_.showMessage(catalogue_.text(Texts::Options::Error1) + IntervalRange, this);

    using namespace OptionKeys;
    IniFile& options = settings_.options();
    try {
        options.writeInteger(Section, TimeInterval, interval);
        options.writeBool(Section, PlaySound, soundBox->isChecked());
        options.writeString(Section, SoundFile, soundFileField->text());
        options.writeBool(Section, AutoRun, autorunBox->isChecked());
        options.writeInteger(Section, Language, languageBox->currentIndex());
        // This is the reverse of the mapping in prepareForShowing: with the new-messages box
        // unticked, the unseen box does not count.
        options.writeInteger(Section, NewMessages,
                             !newMessagesBox->isChecked() ? NewMessagesAll
                             : unseenBox->isChecked()     ? NewMessagesUnseen
                                                          : NewMessagesLastHour);
        // All values are flushed together inside the try, so a write failure is shown and the
        // window stays open.
        options.flush();
    } catch (const IniFileError& error) {
        return showErrorReport(this, error.message());
    }
    // The autostart entry follows the box on every apply, whether or not the box changed.
    if (autorunBox->isChecked())
        AutostartEntry::write(QCoreApplication::applicationFilePath());
    else
        AutostartEntry::remove();
    information_.showMessage(catalogue_.text(Texts::Options::Report1), this);
    // The window closes only after a successful save and report.
    close();
}
