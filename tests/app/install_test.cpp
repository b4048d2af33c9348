/*
 * Installs the build into a temporary prefix with cmake, checks the installed layout, then runs
 * the installed program to see that it finds its language files and its windowed library from
 * there. PrivateSession points XDG_RUNTIME_DIR at a private folder, both in this process and in
 * the environment it hands to children. This lets SingleInstance::findRunning here see the channel
 * that the child opens. A second test copies the bare program away from its library and expects
 * every start that needs windows to fail with a message.
 */
#include "app/single_instance.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A tray program of its own: offscreen, with a private instance channel that this test process also looks at.
class PrivateSession {
public:
    // Saves the current value before overwriting it; the runtime folder itself comes from the
    // TempDataDir member.
    PrivateSession() : previous_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    }
    // A null saved value means the variable was unset before, so it is removed rather than set to
    // an empty string.
    ~PrivateSession() { previous_.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", previous_); }
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime_.path());
        // The offscreen platform lets the tray program bring up its GUI without any display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

private:
    TempDataDir runtime_;
    QByteArray previous_;
};

TEST(InstallTest, PutsEverythingUnderThePrefixAndTheProgramFindsItsLanguages) {
    QTemporaryDir prefix;
    QProcess install;
    // Installs from the build folder into the temporary prefix only, so nothing outside it is
    // written.
    install.start(PENDRAKE_CMAKE_COMMAND, {"--install", PENDRAKE_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    for (const char* file : {"bin/pendrake", "share/pendrake/Languages/English.lng",
                             "share/pendrake/Languages/Russian.lng", "share/icons/hicolor/32x32/apps/pendrake.png",
                             "share/applications/pendrake.desktop",
                             "bin/" PENDRAKE_LIBRARY_DIR_FROM_PROGRAM "/pendrake-windows.so"})
        EXPECT_TRUE(QFile::exists(prefix.filePath(file))) << file;
    QFile desktop(prefix.filePath("share/applications/pendrake.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    // Each line is matched with a newline on both sides, so it must be a whole line of the entry,
    // not the prefix of a longer value.
    EXPECT_TRUE(entry.contains("\nExec=pendrake\n") && entry.contains("\nCategories=Network;Email;\n")) << entry.data();

    // Started from a folder without language files, in Russian, with a mailbox that refuses.
    TempDataDir data, elsewhere;
    const QByteArray port = QByteArray::number(refusingPort());
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=" + port + "\nLogin=a\nPassword=b\n");
    data.write("Kestrin.ini", "[Options]\nLanguage=1\n");
    data.write("Pendrake.ini", "");
    QProcess check;
    // A working folder without language files makes the translated text checked below depend on
    // the languages installed under the prefix.
    check.setWorkingDirectory(elsewhere.path());
    check.start(prefix.filePath("bin/pendrake"), {"--check", "--data-dir", data.path()});
    ASSERT_TRUE(check.waitForFinished(60000));
    // The expected output is the section name followed by the connection failure text in the
    // configured language.
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()), "Work: Ошибка соединения\n");

    // The installed tray program finds its windowed part: it comes up and answers on its channel.
    const PrivateSession session;
    QProcess tray;
    tray.setProcessEnvironment(session.environment());
    tray.start(prefix.filePath("bin/pendrake"), {"--data-dir", data.path()});
    bool running = false;
    // Polls every 50 ms and stops at the first answer on the channel, when the tray process has
    // exited, or after 15 s.
    for (QDeadlineTimer deadline(15000); !running && tray.state() != QProcess::NotRunning && !deadline.hasExpired();
         QThread::msleep(50))
        running = SingleInstance::findRunning();
    EXPECT_TRUE(running) << tray.readAllStandardError().toStdString();
    // The tray program does not end on its own, so it is killed and reaped before the temporary
    // folders are removed.
    tray.kill();
    tray.waitForFinished(5000);
}

// A program whose windowed part is missing says so, and fails, when a window is wanted.
TEST(InstallTest, MissingWindowedPartIsReportedNotACrash) {
    QTemporaryDir folder;
    const QString program = QDir(folder.path()).filePath("pendrake");
    // Only the program file is copied, so the windows library that the install places relative to
    // bin is absent next to the copy.
    ASSERT_TRUE(QFile::copy(PENDRAKE_BINARY, program));
    TempDataDir data;
    const PrivateSession session;
    // A plain tray start and an explicit window request both need the windowed part, so each must
    // fail the same way.
    for (const QStringList& arguments : {QStringList{}, QStringList{"--show", "about"}}) {
        QProcess pendrake;
        pendrake.setProcessEnvironment(session.environment());
        pendrake.start(program, arguments + QStringList{"--data-dir", data.path()});
        ASSERT_TRUE(pendrake.waitForFinished(30000));
        // A normal exit with code 1 tells a reported failure apart from a crash, which would end
        // as CrashExit.
        EXPECT_EQ(pendrake.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(pendrake.exitCode(), 1);
        EXPECT_TRUE(pendrake.readAllStandardError().startsWith("Pendrake: the windows cannot be shown: "));
    }
}

}  // namespace
