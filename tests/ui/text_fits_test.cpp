// Every caption of every window shows whole in every language, measured with
// the program's style sheet and the fonts the program ships with
// (Liberation Sans for Arial, DejaVu Sans for Verdana).
#include "settings/catalogue_texts.h"
#include "support/temp_data_dir.h"
#include "tests/ui/window_driver.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/message_label.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"
#include "reader/reader_formats.h"
#include "ui/reader/reader_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The program's style sheet while a test measures.
class ProgramStyle {
public:
    // Opens the sheet from the program's resources; a sheet that fails to open is reported as a
    // failure, but the test goes on and measures with an empty sheet.
    ProgramStyle() {
        QFile sheet(":/styles/Emerald Light Slate.qss");
        EXPECT_TRUE(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
    // Clears the sheet again, so any later test measures its windows with the default style.
    ~ProgramStyle() { qApp->setStyleSheet(QString()); }
};

// The widest line of a text in a font, as a label draws it.
int textWidth(const QFontMetrics& metrics, const QString& text) {
    // Carriage returns count as line breaks, just as in the dialogs' messages: "Error\r(1-120)"
    // splits into two lines, and the result is the wider of the two advances.
    int widest = 0;
    for (const QString& line : QString(text).replace(u'\r', u'\n').split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What does not show whole in one window: one entry per caption.
class Measure {
public:
    // Each Measure holds a reference to the caller's list, so that list must outlive it; `where`
    // starts each entry, as in "English mailboxes".
    Measure(QStringList& problems, QString where) : problems_(problems), where_(std::move(where)) {}

    // Shows the window and processes the pending events, so the style sheet and the layouts are
    // applied before any size hint or geometry is read; the window is hidden again at the end.
    void window(QWidget& window) {
        window.show();
        QApplication::processEvents();
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
            if (!button->text().isEmpty()) needs(button->text(), button->sizeHint().width(), button->width());
        for (const QLabel* label : window.findChildren<QLabel*>()) measureLabel(window, label);
        // Every item of a combo box is reported against the box's own size hint and width, so a
        // box that is too narrow shows up once for each of its items.
        for (const QComboBox* list : window.findChildren<QComboBox*>())
            for (int i = 0; i < list->count(); ++i) needs(list->itemText(i), list->sizeHint().width(), list->width());
        for (const QTreeWidget* list : window.findChildren<QTreeWidget*>())
            for (int column = 0; column < list->columnCount(); ++column)
                needs(list->headerItem()->text(column), list->header()->sectionSizeHint(column), list->columnWidth(column));
        window.hide();
    }
    // A button's other caption, as it reads while a pass runs.
    void otherCaption(QAbstractButton* button, const QString& text) {
        // Puts the other caption in, measures it, then puts back the caption that was shown, so
        // the window keeps its idle text.
        const QString shown = button->text();
        button->setText(text);
        needs(text, button->sizeHint().width(), button->width());
        button->setText(shown);
    }
    // A message of the Information or Confirmation dialog: word-wrapped in its label, never cut off.
    void message(const MessageLabel* label, const QString& text) {
        // Lays the text out with word wrap inside the label's own rectangle, so only the height
        // can run out; carriage returns become line breaks, as in textWidth.
        const QRect needed = label->fontMetrics().boundingRect(label->rect(), Qt::TextWordWrap | Qt::AlignHCenter,
                                                               QString(text).replace(u'\r', u'\n'));
        if (needed.height() > label->height())
            problems_ << QStringLiteral("%1: message '%2' needs %3 px of height, has %4")
                             .arg(where_, text).arg(needed.height()).arg(label->height());
    }

private:
    // Message labels are skipped here because message() measures them with each real message;
    // empty labels have nothing to show.
    void measureLabel(const QWidget& window, const QLabel* label) {
        if (label->text().isEmpty() || qobject_cast<const MessageLabel*>(label)) return;
        if (!window.rect().contains(label->geometry()))
            problems_ << QStringLiteral("%1: '%2' leaves the window").arg(where_, label->text());
        // A word-wrapped label takes the height it needs at its current content width, so only its
        // height is compared; the width check below does not apply to it.
        if (label->wordWrap()) {
            const int height = label->heightForWidth(label->contentsRect().width());
            if (height > label->contentsRect().height())
                problems_ << QStringLiteral("%1: '%2' needs %3 px of height, has %4")
                                 .arg(where_, label->text()).arg(height).arg(label->contentsRect().height());
            return;
        }
        // A single-line label must have room for its widest line within its contents rectangle,
        // which excludes margins and frame.
        needs(label->text(), textWidth(label->fontMetrics(), label->text()), label->contentsRect().width());
        // A caption that grew over an input field hides part of one or the other.
        for (const QWidget* field : window.findChildren<QWidget*>()) {
            // Only line edits, combo boxes and buttons count as fields; the label itself is none
            // of these, so it never matches itself.
            const bool input = qobject_cast<const QLineEdit*>(field) || qobject_cast<const QComboBox*>(field) ||
                               qobject_cast<const QAbstractButton*>(field);
            // Only fields with the same parent are compared, because only then do the two
            // geometries share one coordinate system; hidden fields cannot be covered.
            if (input && field->parentWidget() == label->parentWidget() && field->isVisibleTo(&window) &&
                field->geometry().intersects(label->geometry()))
                problems_ << QStringLiteral("%1: '%2' covers a field").arg(where_, label->text());
        }
    }
    // Equal sizes pass; a caption that needs 81 px where the widget is 80 px wide adds "…:
    // 'caption' needs 81 px, has 80".
    void needs(const QString& text, int needed, int has) {
        if (needed > has) problems_ << QStringLiteral("%1: '%2' needs %3 px, has %4").arg(where_, text).arg(needed).arg(has);
    }

    // Every Measure of a run appends to this one list, so one failure at the end can report all of
    // them.
    QStringList& problems_;
    QString where_;
};

TEST(TextFitsTest, EveryCaptionOfEveryWindowShowsWholeInEveryLanguage) {
    // Held for the whole test, so every window of every language is measured under the program's
    // sheet.
    const ProgramStyle style;
    TempDataDir dir;
    // Gives the mailbox editor a mailbox to show, so its fields are filled while they are
    // measured.
    dir.write("MailBox.ini", "[Work]\nPopServer=pop.example.org\n");
    SettingsStore settings(dir.path(), dir.path());

    QStringList problems;
    const QStringList languages = LanguageCatalogue::languageNames();
    for (int language = 0; language < languages.size(); ++language) {
        // A fresh catalogue for each language, loaded from the source tree's resources by the
        // language's index in the list of names.
        LanguageCatalogue catalogue;
        catalogue.load(PENDRAKE_SOURCE_DIR "/resources/", language);
        // Each call makes a new Measure named "<language> <window>"; all of them write to the same
        // problems list.
        const auto measure = [&](const char* window) { return Measure(problems, languages[language] + u' ' + window); };
        using namespace Texts;

        InformationDialog information(catalogue);
        measure("information").window(information);
        // Two-part messages are joined with a carriage return, and ranges are appended, as the
        // windows show them; the message label wraps words and may only run out of height.
        for (const QString& text :
             {catalogue.text(Mailbox::Error1), catalogue.text(Mailbox::Error2), catalogue.text(Mailbox::Error3) + "\r(20-65535)",
              catalogue.text(Mailbox::KeyringUnavailable) + '\r' + catalogue.text(Mailbox::NothingSaved),
              catalogue.text(Mailbox::Report2) + '\r' + catalogue.text(Mailbox::PasswordMoved),
              catalogue.text(Mailbox::Report3) + '\r' + catalogue.text(Mailbox::KeyringNotCleared),
              catalogue.text(Mailbox::CommandInvalid),
              catalogue.text(Mailbox::Error4), catalogue.text(Mailbox::Error5), catalogue.text(Mailbox::Error6),
              catalogue.text(Mailbox::Report1), catalogue.text(Mailbox::Report2), catalogue.text(Mailbox::Report3),
              catalogue.text(Options::Error1) + "\r(1-120)", catalogue.text(Options::Report1),
              catalogue.text(Reader::CheckForDeleting), "12345 " + catalogue.text(Reader::Result),
              catalogue.text(Reader::Error5)})
            measure("information").message(static_cast<MessageLabel*>(information.messageLabel), text);
        ConfirmationDialog confirmation(catalogue);
        measure("confirmation").window(confirmation);
        for (const CatalogueText& question : {Mailbox::Question1, Mailbox::Question2, Reader::Question1,
                                              Reader::Question2, Reader::Question3})
            measure("confirmation").message(static_cast<MessageLabel*>(confirmation.questionLabel), catalogue.text(question));

        AboutWindow about(catalogue);
        measure("about").window(about);
        // The editor is shown before the click, so the toggle has a place on screen; the click
        // opens the advanced part, so its captions are measured too.
        MailboxEditor editor(settings, catalogue, information, confirmation);
        editor.show();
        WindowDriver::click(editor.advancedToggle);
        // Kept in a variable because, after the window pass, the key-ring box is also measured
        // with its other caption.
        Measure inEditor = measure("mailboxes");
        inEditor.window(editor);
        inEditor.otherCaption(editor.keyringBox, catalogue.text(Mailbox::MoveToKeyring));
        OptionsWindow options(settings, catalogue, information);
        measure("options").window(options);

        // The reader is given the current time as its clock, along with the shared dialogs.
        ReaderWindow reader(settings, catalogue, [] { return QDateTime::currentDateTime(); }, information, confirmation);
        Measure inReader = measure("reader");
        inReader.window(reader);
        // The Close and Delete buttons read Cancel while a pass runs, so that caption must fit as
        // well.
        inReader.otherCaption(reader.closeButton, catalogue.text(Buttons::Cancel));
        inReader.otherCaption(reader.deleteButton, catalogue.text(Buttons::Cancel));
    }
    // One failure for the whole run lists every problem, one per line, rather than stopping at the
    // first language.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The number, size, date and time columns show their whole values in every
// locale the languages are used in: the longest month names, AM and PM.
TEST(TextFitsTest, NumbersSizesDatesAndTimesShowWholeInEveryLocale) {
    // A single default catalogue serves every locale here; only the locale changes from one pass
    // to the next.
    const ProgramStyle style;
    TempDataDir dir;
    SettingsStore settings(dir.path(), dir.path());
    LanguageCatalogue catalogue;
    InformationDialog information(catalogue);
    ConfirmationDialog confirmation(catalogue);
    // "C" is included alongside the named locales, so the locale-neutral formatting is checked
    // too.
    for (const char* name : {"C", "en_US", "en_GB", "ru_RU", "it_IT", "nl_NL", "de_DE", "fr_FR"}) {
        // The default locale is set before the reader is built, so the window and the texts of its
        // rows are made for that locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        ReaderWindow reader(settings, catalogue, [] { return QDateTime::currentDateTime(); }, information, confirmation);
        for (int month = 1; month <= 12; ++month) {
            // The 28th exists in every month, so all twelve month names appear; the hour
            // alternates between 10 and 22, so 12-hour locales show both AM and PM (January
            // 10:58:58, February 22:58:58).
            const QDateTime when(QDate(2026, month, 28), QTime(month % 2 ? 10 : 22, 58, 58));
            // The size given is 9999 × 1024 = 10238976 bytes; the number, size, date and time go
            // in columns 0, 4, 5 and 6.
            auto* row = new QTreeWidgetItem(reader.messageList, {"99999", "Work", "", "", sizeText(9999 * 1024),
                                                                  dateText(when), timeText(when)});
            // The rows are checked, so the check box takes its room in column 0 next to the
            // number.
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, Qt::Checked);
        }
        reader.show();
        QApplication::processEvents();
        // The cast reaches the public base declaration of sizeHintForColumn; the call still runs
        // the tree's own override.
        for (const int column : {0, 4, 5, 6})
            EXPECT_LE(static_cast<QAbstractItemView*>(reader.messageList)->sizeHintForColumn(column),
                      reader.messageList->columnWidth(column))
                << name << " column " << column << ": " << reader.messageList->topLevelItem(0)->text(column).toStdString();
        // And the last column is in view, not behind the list's right edge.
        EXPECT_LE(reader.messageList->header()->length(), reader.messageList->viewport()->width()) << name;
        reader.hide();
    }
    // Restores the system locale, so tests that run later are not affected by the last locale set
    // here.
    QLocale::setDefault(QLocale::system());
}

}  // namespace
