#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InstallTest, PutsEverythingUnderThePrefixAndTheProgramFindsItsLanguages) {
    QTemporaryDir prefix;
    QProcess install;
    install.start(PENDRAKE_CMAKE_COMMAND, {"--install", PENDRAKE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    for (const char* file : {"bin/pendrake", "share/pendrake/Languages/English.lng",
                             "share/pendrake/Languages/Russian.lng", "share/icons/hicolor/32x32/apps/pendrake.png",
                             "share/applications/pendrake.desktop"})
        EXPECT_TRUE(QFile::exists(prefix.filePath(file))) << file;
    QFile desktop(prefix.filePath("share/applications/pendrake.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.contains("\nExec=pendrake\n") && entry.contains("\nCategories=Network;Email;\n")) << entry.data();

    // Started from a folder without language files, in Russian, with a mailbox that refuses.
    TempDataDir data, elsewhere;
    const QByteArray port = QByteArray::number(refusingPort());
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=" + port + "\nLogin=a\nPassword=b\n");
    data.write("Kestrin.ini", "[Options]\nLanguage=1\n");
    data.write("Pendrake.ini", "");
    QProcess check;
    check.setWorkingDirectory(elsewhere.path());
    check.start(prefix.filePath("bin/pendrake"), {"--check", "--data-dir", data.path()});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()), "Work: Ошибка соединения\n");
}

}  // namespace
