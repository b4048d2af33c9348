// Pictures of every window, the tray icon, its menu and the balloons in every language,
// with the program's style sheet, on a real X server with openbox and an
// XEmbed tray, for a person to look at. Runs only when PENDRAKE_SCREENSHOTS
// names a folder:
//     tests/ui/screenshots <folder>
#include "app/tray_controller.h"
#include "desktop/desktop_driver.h"
#include "desktop/listed_mailbox.h"
#include "mail/network_wait_hook.h"
#include "settings/catalogue_texts.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"
#include "ui/dialogs/about_window.h"
#include "tests/ui/window_driver.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"
#include "ui/reader/reader_window.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTreeWidget>

namespace {

using namespace DesktopDriver;

// Each picture as a file of its own, and all of one language on a sheet, in rows.
class Sheet {
public:
    explicit Sheet(QString prefixOfFiles) : prefix_(std::move(prefixOfFiles)) { image_.fill(QColor(90, 100, 115)); }
    ~Sheet() { EXPECT_TRUE(image_.save(prefix_ + "all.png")); }

    void add(const QPixmap& picture, const QString& name) {
        EXPECT_TRUE(picture.save(prefix_ + name + ".png")) << name.toStdString();
        if (left_ + picture.width() > image_.width()) nextRow();
        QPainter(&image_).drawPixmap(left_ + 5, top_ + 5, picture);
        left_ += picture.width() + 10;
        rowHeight_ = std::max(rowHeight_, picture.height() + 10);
    }
    void add(QWidget& window, const QString& name) {
        window.show();
        waitFor([&] { return window.isVisible(); });
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        add(window.grab(), name);
        window.hide();
    }
    void nextRow() {
        top_ += rowHeight_;
        left_ = 0;
        rowHeight_ = 0;
    }

private:
    QString prefix_;
    QImage image_{1600, 1120, QImage::Format_RGB32};
    int left_ = 0;
    int top_ = 0;
    int rowHeight_ = 0;
};

const QList<QByteArray> Headers = {
    "From: Anna Berg <anna@example.org>\r\nSubject: Lunch on Friday\r\nDate: Sat, 14 Mar 2026 08:50:00 +0000\r\n"
    "Message-ID: <1@x>\r\n",
    "From: =?utf-8?B?SsO8cmdlbg==?= <juergen@example.org>\r\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe_aus_K=C3=B6ln?=\r\n"
    "Date: Fri, 13 Dec 2026 17:15:02 +0100\r\nMessage-ID: <2@x>\r\n",
    "From: billing@example.com\r\nSubject: Your invoice for December\r\nDate: Thu, 12 Nov 2026 22:00:00 +0000\r\n"
    "Message-ID: <3@x>\r\n",
};

// The reader after a listing of three messages, with the second one read.
void addReader(Sheet& sheet, SettingsStore& settings, const LanguageCatalogue& catalogue, InformationDialog& information,
               ConfirmationDialog& confirmation) {
    const NetworkWaitHook waitHook([] { QCoreApplication::processEvents(); });
    const auto listing = listingServer(Headers);
    pointWorkAt(settings, *listing);
    ReaderWindow reader(settings, catalogue, [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); }, information,
                        confirmation);
    reader.show();
    ASSERT_TRUE(waitFor([&] { return reader.rows().size() == 3 && reader.state().mode == ReaderMode::Idle; }));
    sheet.add(reader.grab(), "reader-list");
    const auto reading = readingServer(Headers[1] + "Content-Type: text/plain; charset=utf-8\r\n\r\nHallo Anna,\r\n\r\nbis Freitag!\r\nJürgen\r\n");
    pointWorkAt(settings, *reading);
    reader.messageList->setCurrentItem(reader.messageList->topLevelItem(1));
    reader.readSelectedMessage();
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    sheet.add(reader.grab(), "reader-message");
    reader.hide();
}

// The balloon on screen, as it shows there (its rounded shape included), then out of the way.
void addBalloon(Sheet& sheet, const QString& name) {
    QWidget* balloon = nullptr;
    waitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->inherits("QBalloonTip") && window->isVisible()) balloon = window;
        return balloon != nullptr;
    });
    ASSERT_NE(balloon, nullptr);
    QApplication::processEvents(QEventLoop::AllEvents, 300);
    const QPoint at = X11Desktop::screenPosition(xWindow(balloon));
    sheet.add(QGuiApplication::primaryScreen()->grabWindow(0, at.x() - 10, at.y() - 6, balloon->width() + 20,
                                                          balloon->height() + 12),
              name);
    balloon->hide();
}

// The tray icon as the tray shows it, four times as large.
void addIcon(Sheet& sheet, const TrayController& tray, const QString& name) {
    const QImage icon = iconOnScreen(tray.trayIcon);
    sheet.add(QPixmap::fromImage(icon.scaled(icon.size() * 4)), name);
}

// The tray icon in each of its looks, the tray menu as it pops up, and the
// balloons of a check that failed and of one that found unseen mail.
void addTray(Sheet& sheet, const TempDataDir& dir) {
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;
    internet.answer = true;
    TrayController tray(dir.path(), instance, clock, internet);
    ASSERT_TRUE(waitUntilDocked(tray.trayIcon));
    addIcon(sheet, tray, "tray-icon-no-mail");
    tray.trayMenu.popup(tray.trayIcon.geometry().bottomLeft());
    waitFor([&] { return tray.trayMenu.isVisible(); });
    QApplication::processEvents(QEventLoop::AllEvents, 100);
    sheet.add(tray.trayMenu.grab(), "tray-menu");
    tray.trayMenu.hide();

    tray.checkMail(tray.checkAction);  // both mailboxes refuse: two lines
    addBalloon(sheet, "balloon");
    addIcon(sheet, tray, "tray-icon-warning");

    // Two messages that the last check did not see.
    const auto work = checkedServer(3, {"+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n", "+OK\r\n" + Headers[0] + ".\r\n",
                                        "+OK\r\n" + Headers[1] + ".\r\n"});
    const auto home = checkedServer(0, {"+OK\r\n.\r\n"});
    dir.write("MailBox.ini", scriptedSection("Work mail", work.get()) + scriptedSection("Home", home.get()));
    dir.write("Seen.ini", "[Work mail]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(work->port()) +
                              "\nLogin=anna\nId1=a\n");
    tray.checkMail(tray.checkAction);
    addBalloon(sheet, "balloon-unseen");
    addIcon(sheet, tray, "tray-icon-mail");

    const auto full = checkedServer(150);
    const auto empty = checkedServer(0);
    dir.write("MailBox.ini", scriptedSection("Work mail", full.get()) + scriptedSection("Home", empty.get()));
    dir.write("Kestrin.ini", dir.read("Kestrin.ini").replace("NewMessages=2", "NewMessages=0"));
    tray.checkMail(tray.checkAction);
    addIcon(sheet, tray, "tray-icon-many");
    dir.write("Kestrin.ini", dir.read("Kestrin.ini").replace("NewMessages=0", "NewMessages=2"));
}

TEST(Screenshots, EveryWindowTheTrayMenuAndTheBalloon) {
    const QString folder = qEnvironmentVariable("PENDRAKE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "skipped on purpose: set PENDRAKE_SCREENSHOTS to a folder to take them";
    QFile style(":/styles/Emerald Light Slate.qss");
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    const QStringList languages = LanguageCatalogue::languageNames();
    for (int language = 0; language < languages.size(); ++language) {
        TempDataDir dir;
        dir.write("Pendrake.ini", "");
        dir.write("Kestrin.ini", "[Options]\nTimeInterval=15\nPlaySound=1\nSoundFile=/usr/share/sounds/chime.wav\n"
                                 "AutoRun=1\nLanguage=" + QByteArray::number(language) + "\nNewMessages=2\n");
        dir.write("MailBox.ini", scriptedSection("Work mail", nullptr) + scriptedSection("Home", nullptr));
        SettingsStore settings(dir.path(), dir.path());
        LanguageCatalogue catalogue;
        catalogue.load(PENDRAKE_SOURCE_DIR "/resources/", language);
        Sheet sheet(folder + u'/' + languages[language] + u'-');

        InformationDialog information(catalogue);
        information.messageLabel->setText(catalogue.text(Texts::Mailbox::Error3) + "\r(20-65535)");
        sheet.add(information, "information");
        ConfirmationDialog confirmation(catalogue);
        confirmation.questionLabel->setText(catalogue.text(Texts::Mailbox::Question1));
        confirmation.yesButton.setHighlighted(true);
        sheet.add(confirmation, "confirmation");
        AboutWindow about(catalogue);
        sheet.add(about, "about");
        MailboxEditor editor(settings, catalogue, information, confirmation);
        editor.saveButton.setHighlighted(true);
        sheet.add(editor, "mailboxes");
        // The Advanced fold open, over a mailbox whose password is offered a move into the keyring.
        editor.show();
        WindowDriver::click(editor.advancedToggle);
        sheet.add(editor, "mailboxes-advanced");
        OptionsWindow options(settings, catalogue, information);
        sheet.add(options, "options");
        sheet.nextRow();

        // The tray reads its language from the options file, and its texts from beside the program.
        const QString previousFolder = QDir::currentPath();
        QDir::setCurrent(PENDRAKE_SOURCE_DIR "/resources");
        addTray(sheet, dir);
        QDir::setCurrent(previousFolder);
        sheet.nextRow();
        addReader(sheet, settings, catalogue, information, confirmation);
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
