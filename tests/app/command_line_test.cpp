#include "app/command_line.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(CommandLineTest, OnlyTheFirstArgumentCanBeTheUninstallSwitch) {
    struct Case {
        QStringList arguments;
        bool uninstall;
    } cases[] = {
        {{}, false},         {{"/U"}, true},          {{" /u  "}, true}, {{"/U", "x"}, true},
        {{"x", "/U"}, false}, {{"/Uninstall"}, false}, {{"-U"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::parse(c.arguments).uninstall, c.uninstall) << c.arguments.join(' ').toStdString();
}

TEST(CommandLineTest, ModesAndTheirValues) {
    CommandLine line = CommandLine::parse({"--data-dir", "/tmp/p", "--read", "Work box", "3"});
    EXPECT_EQ(line.mode, CommandLine::Mode::Read);
    EXPECT_EQ(line.dataDir, "/tmp/p");
    EXPECT_EQ(line.readMailbox, "Work box");
    EXPECT_EQ(line.readNumber, 3);
    EXPECT_TRUE(line.error.isEmpty());

    EXPECT_EQ(CommandLine::parse({"--check"}).mode, CommandLine::Mode::Check);
    EXPECT_EQ(CommandLine::parse({"--list"}).mode, CommandLine::Mode::List);
    EXPECT_EQ(CommandLine::parse({"--inspect", "m.eml"}).inspectFile, "m.eml");
    EXPECT_EQ(CommandLine::parse({"stray", "words"}).mode, CommandLine::Mode::Tray);

    EXPECT_EQ(CommandLine::parse({"--show", "reader"}).request, InstanceRequest::ShowReader);
    EXPECT_EQ(CommandLine::parse({"--show", "mailboxes"}).request, InstanceRequest::ShowMailboxes);
    EXPECT_EQ(CommandLine::parse({"--show", "options"}).request, InstanceRequest::ShowOptions);
    EXPECT_EQ(CommandLine::parse({"--show", "about"}).request, InstanceRequest::ShowAbout);
    EXPECT_EQ(CommandLine::parse({"--check-now"}).request, InstanceRequest::CheckNow);
    EXPECT_EQ(CommandLine::parse({"--check-now"}).mode, CommandLine::Mode::Tray);
    EXPECT_FALSE(CommandLine::parse({}).request.has_value());

    for (const QStringList& bad : {QStringList{"--data-dir"}, {"--read", "Work"}, {"--read", "Work", "0"},
                                   {"--read", "Work", "x"}, {"--inspect"}, {"--show"}, {"--show", "Reader"},
                                   {"--show", "check-now"}, {"--show", "inbox"}})
        EXPECT_FALSE(CommandLine::parse(bad).error.isEmpty()) << bad.join(' ').toStdString();
}

// The launcher's right-click actions are what a desktop without a tray offers:
// each one listed, and each a command line the program takes as a request.
TEST(CommandLineTest, EveryLauncherActionIsARequestTheProgramTakes) {
    QFile file(PENDRAKE_SOURCE_DIR "/resources/pendrake.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    const QStringList listed = entry.section("\nActions=", 1).section(u'\n', 0, 0).split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(listed, QStringList({"Reader", "CheckNow", "Mailboxes", "Options"}));
    QList<InstanceRequest> requests;
    for (const QString& group : entry.split("[Desktop Action ").mid(1)) {
        const QString exec = group.section("\nExec=pendrake ", 1).section(u'\n', 0, 0);
        const CommandLine line = CommandLine::parse(exec.split(u' '));
        EXPECT_TRUE(line.error.isEmpty() && line.request) << group.section(u']', 0, 0).toStdString();
        if (line.request) requests << *line.request;
    }
    EXPECT_EQ(requests, QList<InstanceRequest>({InstanceRequest::ShowReader, InstanceRequest::CheckNow,
                                                InstanceRequest::ShowMailboxes, InstanceRequest::ShowOptions}));
}

struct Finished {
    int exitCode;
    QString errors;
};

// Runs Pendrake in `folder` (its program folder, where a fallback would put the settings).
Finished runPendrake(const QStringList& arguments, const QString& folder) {
    QProcess pendrake;
    pendrake.setWorkingDirectory(folder);
    pendrake.start(PENDRAKE_BINARY, arguments);
    EXPECT_TRUE(pendrake.waitForFinished(30000));
    return {pendrake.exitCode(), QString::fromLocal8Bit(pendrake.readAllStandardError())};
}

// A data folder the user named but that cannot be had is an error in every
// mode, never a quiet switch to the program's folder.
TEST(CommandLineTest, UnusableDataFolderIsAnError) {
    TempDataDir program;
    QDir(program.path()).mkdir("Languages");
    program.write("a-file", "x");
    for (const QString& mode : {"--check", "--list"}) {
        for (const QString& folder : {program.file("a-file"), program.file("a-file/below")}) {
            SCOPED_TRACE((mode + ' ' + folder).toStdString());
            const Finished run = runPendrake({mode, "--data-dir", folder}, program.path());
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.errors.contains("Pendrake: the data folder " + folder + " cannot be")) << run.errors.toStdString();
        }
    }
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList({"a-file"})) << "no settings written elsewhere";
}

// MailBox.ini holds passwords: a start that finds it readable by others makes
// it private and says so once.
TEST(CommandLineTest, MailboxFileReadableByOthersIsMadePrivateWithOneWarning) {
    TempDataDir data;
    data.write("MailBox.ini", "");
    QFile::setPermissions(data.file("MailBox.ini"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString warning = "Pendrake: " + data.file("MailBox.ini") + " was readable by other users; it is now private to you (0600)\n";
    EXPECT_EQ(runPendrake({"--check", "--data-dir", data.path()}, data.path()).errors.count(warning), 1);
    EXPECT_FALSE(QFileInfo(data.file("MailBox.ini")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(runPendrake({"--check", "--data-dir", data.path()}, data.path()).errors.count(warning), 0);
}

}  // namespace
