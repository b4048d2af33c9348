#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The libraries the dynamic loader brought into a run of pendrake, as its LD_DEBUG trace names them.
QString librariesLoadedBy(const QStringList& arguments) {
    QProcess pendrake;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "files");
    pendrake.setProcessEnvironment(environment);
    pendrake.start(PENDRAKE_BINARY, arguments);
    EXPECT_TRUE(pendrake.waitForFinished(60000));
    QStringList loaded;
    static const QRegularExpression opened(R"(file=(\S+) \[0\];\s+(?:needed by|dynamically loaded by))");
    for (const auto& match : opened.globalMatch(QString::fromLocal8Bit(pendrake.readAllStandardError())))
        loaded << match.captured(1);
    return loaded.join(' ');
}

// The command line shows nothing, so it loads neither widgets, graphics, sound nor the
// windowed program's library: only Qt Core and Network, OpenSSL, ICU (and the keyring's D-Bus).
TEST(CommandLineLibrariesTest, WindowlessModesLoadNoWindowingLibrary) {
    TempDataDir data;
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(refusingPort()) +
                                  "\nLogin=a\nPassword=b\n");
    const QStringList runs[] = {{"--version"},
                                {"--help"},
                                {"--check", "--data-dir", data.path()},
                                {"--list", "--data-dir", data.path()},
                                {"--inspect", PENDRAKE_FIXTURES_DIR "/plain_without_mime_version.eml"}};
    for (const QStringList& arguments : runs) {
        const QString loaded = librariesLoadedBy(arguments);
        EXPECT_TRUE(loaded.contains("libQt6Core.so")) << "no trace of the loader: " << loaded.toStdString();
        for (const char* windowing : {"libQt6Gui", "libQt6Widgets", "libQt6Multimedia", "libpulse", "libGL",
                                      "libX11", "libfontconfig", "pendrake-windows"})
            EXPECT_FALSE(loaded.contains(windowing))
                << arguments.join(' ').toStdString() << " loads " << windowing << ": " << loaded.toStdString();
    }
}

}  // namespace
