// Pictures of every skinned window, with the program's style sheet, for a
// person to look at. Runs only when PENDRAKE_SCREENSHOTS names a folder:
//     tests/ui/screenshots <folder>
#include "support/temp_data_dir.h"
#include "ui/dialogs/form3.h"
#include "ui/dialogs/form4a.h"
#include "ui/dialogs/form4b.h"
#include "ui/mailboxes/form2a.h"
#include "ui/options/form2b.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Shows the window and lets pending layout and paint events run so the grab catches it drawn. It
// saves the picture as name.png in folder, then hides the window so the next one is pictured on
// its own.
void save(QWidget& window, const QString& folder, const QString& name) {
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(folder + u'/' + name + ".png")) << name.toStdString();
    window.hide();
}

TEST(Screenshots, EveryWindow) {
    const QString folder = qEnvironmentVariable("PENDRAKE_SCREENSHOTS");
    // The folder comes from the environment; without it the test is skipped rather than failed.
    if (folder.isEmpty()) GTEST_SKIP() << "set PENDRAKE_SCREENSHOTS to a folder to take them";
    QFile sheet(":/styles/Emerald Light Slate.qss");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // The sheet is applied to the whole application before any window is built.
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));

    LanguageCatalogue catalogue;
    TForm4a information(catalogue);
    information.InfoLabel->setText("Please input valid port!\r(20-65535)");
    save(information, folder, "information");

    TForm4b confirmation(catalogue);
    confirmation.InfoLabel->setText("Are you sure you want to overwrite these parameters?");
    confirmation.Button1.setHighlighted(true);
    save(confirmation, folder, "confirmation");

    TForm3 about(catalogue);
    save(about, folder, "about");

    TempDataDir dir;
    // A saved mailbox gives the editor a filled-in entry to picture.
    dir.write("MailBox.ini", "[Work mail]\nPopServer=pop.example.org\nPort=995\nLogin=jane\nPassword=secret\nSSL=1\n");
    SettingsStore settings(dir.path(), dir.path());
    TForm2a editor(settings, catalogue, information, confirmation);
    editor.Button1.setHighlighted(true);
    save(editor, folder, "mailboxes");

    // Written before the options window is built, so the window shows these values.
    dir.write("Kestrin.ini", "[Options]\nTimeInterval=15\nPlaySound=1\nSoundFile=/usr/share/sounds/chime.wav\n"
                             "AutoRun=1\nLanguage=0\nNewMessages=0\n");
    TForm2b options(settings, catalogue, information);
    save(options, folder, "options");
    // qApp is shared by the whole test process, so the sheet is removed again.
    qApp->setStyleSheet(QString());
}

}  // namespace
