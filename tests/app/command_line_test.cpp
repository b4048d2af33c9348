#include "app/command_line.h"

#include <QFile>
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

}  // namespace
