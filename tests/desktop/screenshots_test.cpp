// Pictures of every skinned window in every language, with the program's
// style sheet, for a person to look at. Runs only when PENDRAKE_SCREENSHOTS
// names a folder:
//     tests/ui/screenshots <folder>
#include "support/temp_data_dir.h"
#include "settings/catalogue_texts.h"
#include "ui/dialogs/about_window.h"
#include "ui/dialogs/information_dialog.h"
#include "ui/dialogs/confirmation_dialog.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/options/options_window.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Each window's picture, and all of one language side by side on a sheet.
struct Sheet {
    QString prefix;
    QImage image{1450, 290, QImage::Format_RGB32};
    int left = 0;

    explicit Sheet(QString prefixOfFiles) : prefix(std::move(prefixOfFiles)) { image.fill(QColor(90, 100, 115)); }
    ~Sheet() { EXPECT_TRUE(image.save(prefix + "all.png")); }

    void add(QWidget& window, const QString& name) {
        window.show();
        QApplication::processEvents();
        const QPixmap picture = window.grab();
        window.hide();
        EXPECT_TRUE(picture.save(prefix + name + ".png")) << name.toStdString();
        QPainter(&image).drawPixmap(left + 5, 5, picture);
        left += picture.width() + 10;
    }
};

TEST(Screenshots, EveryWindow) {
    const QString folder = qEnvironmentVariable("PENDRAKE_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set PENDRAKE_SCREENSHOTS to a folder to take them";
    QFile sheet(":/styles/Emerald Light Slate.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    TempDataDir dir;
    dir.write("MailBox.ini", "[Work mail]\nPopServer=pop.example.org\nPort=995\nLogin=jane\nPassword=secret\nSSL=1\n");
    dir.write("Kestrin.ini", "[Options]\nTimeInterval=15\nPlaySound=1\nSoundFile=/usr/share/sounds/chime.wav\n"
                             "AutoRun=1\nLanguage=0\nNewMessages=0\n");
    SettingsStore settings(dir.path(), dir.path());
    const QStringList languages = LanguageCatalogue::languageNames();
    for (int language = 0; language < languages.size(); ++language) {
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

        OptionsWindow options(settings, catalogue, information);
        sheet.add(options, "options");
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
