/*
 * Tests the program's command line in two ways. CommandLine::parse is called directly on argument
 * lists to check the mode, values and request each yields and which lists are usage errors. The
 * built binary is also started as a child process to check what it prints and which exit code it
 * returns. Each process run gets a fresh temporary data folder, a MailBox.ini written for the
 * case, and where a case needs one a scripted POP3 server. Afterwards the test checks that no
 * folder or settings file appeared where none should. The launcher's desktop entry is parsed too,
 * so each of its actions must come out as an instance request.
 */
#include "app/command_line.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>

namespace {

// "/U" counts only first; anywhere else it is a stray argument.
TEST(CommandLineTest, OnlyTheFirstArgumentCanBeTheUninstallSwitch) {
    // Whether parse sets uninstall and whether it reports an error are checked separately, since
    // "/U x" must do both: "/U" is honoured, and the stray word is still an error.
    struct Case {
        QStringList arguments;
        bool uninstall;
        bool usageError;
    } cases[] = {
        {{}, false, false},          {{"/U"}, true, false},           {{" /u  "}, true, false},
        {{"/U", "--data-dir", "d"}, true, false}, {{"/U", "x"}, true, true}, {{"x", "/U"}, false, true},
        {{"/Uninstall"}, false, true}, {{"-U"}, false, true},          {{"/U", "/U"}, true, true},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.uninstall, c.uninstall) << c.arguments.join(' ').toStdString();
        // An error shows only as a non-empty error string; its wording is checked by the process
        // test further down.
        EXPECT_EQ(!line.error.isEmpty(), c.usageError) << c.arguments.join(' ').toStdString();
    }
}

TEST(CommandLineTest, ModesAndTheirValues) {
    // The mailbox name keeps its space because it arrives as one argument, and the word after it
    // must parse as a positive number, so "3" gives readNumber 3.
    CommandLine line = CommandLine::parse({"--data-dir", "/tmp/p", "--read", "Work box", "3"});
    EXPECT_EQ(line.mode, CommandLine::Mode::Read);
    EXPECT_EQ(line.dataDir, "/tmp/p");
    EXPECT_EQ(line.readMailbox, "Work box");
    EXPECT_EQ(line.readNumber, 3);
    EXPECT_TRUE(line.error.isEmpty());

    EXPECT_EQ(CommandLine::parse({"--check"}).mode, CommandLine::Mode::Check);
    EXPECT_EQ(CommandLine::parse({"--list"}).mode, CommandLine::Mode::List);
    EXPECT_EQ(CommandLine::parse({"--inspect", "m.eml"}).inspectFile, "m.eml");
    EXPECT_TRUE(CommandLine::parse({"--json", "--check"}).json);

    // --show takes one of four lower-case words, each mapped to its own InstanceRequest.
    // --check-now is a separate switch that yields a request while the mode stays Tray.
    EXPECT_EQ(CommandLine::parse({"--show", "reader"}).request, InstanceRequest::ShowReader);
    EXPECT_EQ(CommandLine::parse({"--show", "mailboxes"}).request, InstanceRequest::ShowMailboxes);
    EXPECT_EQ(CommandLine::parse({"--show", "options"}).request, InstanceRequest::ShowOptions);
    EXPECT_EQ(CommandLine::parse({"--show", "about"}).request, InstanceRequest::ShowAbout);
    EXPECT_EQ(CommandLine::parse({"--check-now"}).request, InstanceRequest::CheckNow);
    EXPECT_EQ(CommandLine::parse({"--check-now"}).mode, CommandLine::Mode::Tray);
    // With no arguments the optional stays empty, which is how a plain start differs from one that
    // asks for something.
    EXPECT_FALSE(CommandLine::parse({}).request.has_value());

    // Every list here must fail. That covers a missing or empty value and a repeated --data-dir,
    // and a read number of 0, a non-digit or 99999999999, which is beyond a 32-bit int. It also
    // covers an unknown or wrongly cased --show word, stray words, two modes or two requests
    // together, /U with anything else, --json alone or after another mode, and a wrongly cased
    // option.
    for (const QStringList& bad :
         {QStringList{"--data-dir"}, {"--data-dir", ""}, {"--data-dir", "a", "--data-dir", "b"}, {"--read", "Work"},
          {"--read", "Work", "0"}, {"--read", "Work", "x"}, {"--read", "Work", "99999999999"}, {"--inspect"},
          {"--show"}, {"--show", "Reader"}, {"--show", "check-now"}, {"--show", "inbox"}, {"stray", "words"}, {""},
          {"--check", "--list"}, {"--check", "--check"}, {"--show", "reader", "--check-now"},
          {"--check-now", "--check"},
          {"--help", "--version"}, {"/U", "--show", "about"}, {"--json"}, {"--list", "--json"}, {"--Check"}, {"-x"}})
        EXPECT_FALSE(CommandLine::parse(bad).error.isEmpty()) << bad.join(' ').toStdString();
}

// The launcher's right-click actions are what a desktop without a tray offers:
// each one listed, and each a command line the program takes as a request.
TEST(CommandLineTest, EveryLauncherActionIsARequestTheProgramTakes) {
    // The entry is read from the source tree, so this test fails as soon as the launcher file and
    // the parser disagree.
    QFile file(PENDRAKE_SOURCE_DIR "/resources/pendrake.desktop");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(file.readAll());
    // Takes the rest of the line after "\nActions=" and splits it on ';', dropping the empty piece
    // a trailing semicolon leaves.
    const QStringList listed = entry.section("\nActions=", 1).section(u'\n', 0, 0).split(u';', Qt::SkipEmptyParts);
    EXPECT_EQ(listed, QStringList({"Reader", "CheckNow", "Mailboxes", "Options"}));
    QList<InstanceRequest> requests;
    // Splitting on the group header and dropping the first piece leaves one chunk per action
    // group, in file order.
    for (const QString& group : entry.split("[Desktop Action ").mid(1)) {
        const QString exec = group.section("\nExec=pendrake ", 1).section(u'\n', 0, 0);
        // Only the Exec text after "pendrake " is kept and split on single spaces, so an argument
        // holding a space would arrive as two words.
        const CommandLine line = CommandLine::parse(exec.split(u' '));
        EXPECT_TRUE(line.error.isEmpty() && line.request) << group.section(u']', 0, 0).toStdString();
        if (line.request) requests << *line.request;
    }
    // The requests must come out in the same order as the Actions line, because the groups are
    // read in file order.
    EXPECT_EQ(requests, QList<InstanceRequest>({InstanceRequest::ShowReader, InstanceRequest::CheckNow,
                                                InstanceRequest::ShowMailboxes, InstanceRequest::ShowOptions}));
}

// Exit code and stderr of one run; stdout is not kept because the tests using this only look at
// errors.
struct Finished {
    int exitCode;
    QString errors;
};

// Runs Pendrake in `folder` (its program folder, where a fallback would put the settings).
Finished runPendrake(const QStringList& arguments, const QString& folder) {
    QProcess pendrake;
    // The working directory is the given folder, so settings that fell back to the program's
    // folder would land where the caller can look for them.
    pendrake.setWorkingDirectory(folder);
    pendrake.start(PENDRAKE_BINARY, arguments);
    EXPECT_TRUE(pendrake.waitForFinished(30000));
    // The EXPECT only reports a hang; the function still returns whatever exit code and stderr the
    // process left.
    return {pendrake.exitCode(), QString::fromLocal8Bit(pendrake.readAllStandardError())};
}

// What scripts rely on: for each command line what goes to stdout and
// stderr, and the exit status (0 every mailbox reached, 1 any failed or none
// set up, 2 a usage error). Pendrake runs without a display, as from a cron
// job or a status bar; "DATA" stands for the data folder of each run, with
// the mailbox Work on a scripted server (when it has replies after the login)
// and Home on a port that refuses (when asked for).
TEST(CommandLineTest, ArgumentsOutputsAndExitStatus) {
    // Missing: the data path is never created. Empty: the folder exists but holds no MailBox.ini.
    // Mailboxes: the folder holds a MailBox.ini with Work, plus Home when asked for.
    enum class Folder { Missing, Empty, Mailboxes };
    // A multi-line POP3 reply that holds only headers and ends with the "." line. The --list case
    // expects its Date header back both as a short local date and in UTC ISO form, with TZ set to
    // UTC.
    const QByteArray header = "+OK\r\nFrom: Anna <anna@example.org>\r\nSubject: Hi\r\n"
                              "Date: Sat, 14 Mar 2026 08:50:07 +0000\r\n.\r\n";
    // Only folder and home have defaults, so each case spells out the replies, exit code, stdout
    // and stderr it expects.
    const struct {
        QStringList arguments;
        Folder folder = Folder::Mailboxes;
        QList<QByteArray> work;  // Work's replies after the login, QUIT's included
        bool home = false;
        int exitCode;
        QString out;     // all of stdout, JSON in compact form; "..." and text: stdout holds the text
        QString errors;  // what stderr begins with; empty: nothing
    } cases[] = {
        {{"--bogus"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: unknown option --bogus\n\nUsage: pendrake"},
        {{"stray"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: unexpected argument 'stray'\n"},
        {{"--check", "x"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: unexpected argument 'x'\n"},
        {{"x", "/U"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: unexpected argument 'x'\n"},
        {{"--check", "--list"}, Folder::Mailboxes, {}, false, 2, "",
         "Pendrake: --check and --list cannot be given together\n"},
        {{"--show", "about", "--check"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: --show and --check cannot"},
        {{"--list", "--json"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: --json goes with --check\n"},
        {{"--show", "inbox"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: --show needs one of"},
        {{"--read", "Work", "0"}, Folder::Mailboxes, {}, false, 2, "", "Pendrake: --read needs a mailbox name"},
        {{"--help"}, Folder::Mailboxes, {}, false, 0, "...Usage: pendrake", ""},
        {{"--version"}, Folder::Mailboxes, {}, false, 0, "Pendrake " PENDRAKE_VERSION "\n", ""},
        {{"--check"}, Folder::Missing, {}, false, 1, "", "Pendrake: no mailbox is configured in DATA\n"},
        {{"--list"}, Folder::Missing, {}, false, 1, "", "Pendrake: no mailbox is configured in DATA\n"},
        {{"--read", "Work", "1"}, Folder::Missing, {}, false, 1, "", "Pendrake: no mailbox is configured in DATA\n"},
        {{"--check", "--json"}, Folder::Empty, {}, false, 1, "", "Pendrake: no mailbox is configured in DATA\n"},
        {{"--check"}, Folder::Mailboxes, {"+OK 3 900\r\n", "+OK\r\n"}, false, 0, "Work: 3 message(s)\n", ""},
        {{"--check"}, Folder::Mailboxes, {"+OK 3 900\r\n", "+OK\r\n"}, true, 1,
         "Work: 3 message(s)\nHome: Connection error\n", "Pendrake: Home: Connection refused\n"},
        {{"--json", "--check"}, Folder::Mailboxes, {"+OK 3 900\r\n", "+OK\r\n"}, true, 1,
         R"({"mailboxes":[{"count":3,"error":null,"mailbox":"Work","new":null,"note":null},)"
         R"({"count":null,"error":"Connection refused","mailbox":"Home","new":null,"note":null}]})",
         ""},
        {{"--list"}, Folder::Mailboxes, {"+OK 1 120\r\n", "+OK 1 120\r\n", header, "+OK\r\n"}, false, 0,
         R"(..."rows":[{"bytes":120,"date":"14/03/2026","dateUtc":"2026-03-14T08:50:07Z","from":"Anna",)", ""},
        {{"--list"}, Folder::Mailboxes, {"+OK 0 0\r\n", "+OK\r\n"}, true, 1, R"(..."rows":[])", ""},
        {{"--read", "Work", "1"}, Folder::Mailboxes, {"+OK\r\nSubject: Hi\r\n\r\nHello\r\n.\r\n", "+OK\r\n"}, false,
         0, R"(...{"caption":"127.0.0.1 )", ""},
        {{"--read", "Work", "5"}, Folder::Mailboxes, {"-ERR There's no message 5.\r\n", "+OK\r\n"}, false, 1,
         R"(...{"caption":"","lines":[])",
         "Pendrake: message 5 of Work could not be read: There's no message 5 (Work)\n"},
        {{"--read", "Nowhere", "1"}, Folder::Mailboxes, {}, false, 1, "",
         "Pendrake: no mailbox named \"Nowhere\" in DATA/MailBox.ini\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        TempDataDir parent;
        // For Missing the path is a name inside the temporary parent that nothing creates;
        // otherwise a "data" folder is made there.
        const QString data = c.folder == Folder::Missing ? parent.file("missing") : parent.path() + "data";
        if (c.folder != Folder::Missing) QDir().mkdir(data);
        std::unique_ptr<ScriptedPop3Server> work;
        // A server starts only when the case scripts replies for Work. Otherwise Work points at a
        // refusing port, and its check fails with a connection error.
        if (!c.work.isEmpty()) {
            // The fixed prefix is the greeting followed by the replies the login exchange gets,
            // the first of them refused. The case's own replies follow in order, ending with the
            // answer to QUIT.
            QList<ScriptedPop3Server::Step> script{ScriptedPop3Server::send("+OK ready\r\n"),
                                                   ScriptedPop3Server::reply("-ERR\r\n"),
                                                   ScriptedPop3Server::reply("+OK\r\n"),
                                                   ScriptedPop3Server::reply("+OK\r\n")};
            for (const QByteArray& reply : c.work) script << ScriptedPop3Server::reply(reply);
            work = std::make_unique<ScriptedPop3Server>(script);
        }
        QByteArray mailboxes;
        if (c.folder == Folder::Mailboxes)
            mailboxes = "[Work]\nPopServer=127.0.0.1\nPort=" +
                        QByteArray::number(work ? work->port() : refusingPort()) + "\nLogin=anna\nPassword=secret\n";
        if (c.home)
            mailboxes += "[Home]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(refusingPort()) +
                         "\nLogin=anna\nPassword=secret\n";
        // The file is made readable by its owner only. Otherwise the program would warn about it
        // on stderr and break each case that expects stderr to be empty.
        if (!mailboxes.isEmpty()) {
            parent.write("data/MailBox.ini", mailboxes);
            QFile::setPermissions(parent.file("data/MailBox.ini"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }

        QProcess pendrake;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With no display variable left, the run matches one from cron or a status bar, and these
        // modes must still work.
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(display);
        // A fixed time zone and locale keep dates and texts the same on any machine.
        environment.insert("TZ", "UTC0");
        environment.insert("LC_ALL", "en_GB.UTF-8");
        pendrake.setProcessEnvironment(environment);
        pendrake.setWorkingDirectory(parent.path());
        // --data-dir comes after the case's own arguments. So "x /U" still fails on "x", and
        // "--list --json" still fails because --json is not with --check.
        pendrake.start(PENDRAKE_BINARY, c.arguments + QStringList{"--data-dir", data});
        ASSERT_TRUE(pendrake.waitForFinished(30000));
        const QString out = QString::fromUtf8(pendrake.readAllStandardOutput());
        const QString errors = QString::fromUtf8(pendrake.readAllStandardError());
        EXPECT_EQ(pendrake.exitCode(), c.exitCode) << errors.toStdString();
        const QJsonDocument json = QJsonDocument::fromJson(out.toUtf8());
        // Output that parses as JSON is compared in compact form, so its indentation does not
        // matter; anything else is compared as raw text.
        const QString compact = json.isNull() ? out : QString::fromUtf8(json.toJson(QJsonDocument::Compact));
        // A leading "..." turns the comparison into a substring search for the rest.
        if (c.out.startsWith("...")) EXPECT_TRUE(compact.contains(c.out.mid(3))) << out.toStdString();
        else EXPECT_EQ(compact, c.out);
        // Each entry of a JSON "log" array must contain no CR or LF, so one entry is one line;
        // output without a log makes this loop run zero times.
        for (const QJsonValue& line : json.object().value("log").toArray())
            EXPECT_FALSE(line.toString().contains(QRegularExpression("[\r\n]"))) << line.toString().toStdString();
        // "DATA" in the expected text becomes this run's folder path, so the message must name the
        // folder exactly as given.
        const QString expectedErrors = QString(c.errors).replace("DATA", data);
        if (expectedErrors.isEmpty()) EXPECT_EQ(errors, "");
        else EXPECT_TRUE(errors.startsWith(expectedErrors)) << errors.toStdString();
        // The folder exists afterwards exactly when the case made it, so no mode creates a missing
        // data folder.
        EXPECT_EQ(QFileInfo::exists(data), c.folder != Folder::Missing) << "a read-only mode creates no folder";
        EXPECT_FALSE(QFileInfo::exists(data + "/Pendrake.ini")) << "the tray program's first start is still to come";
    }
}

// A data folder the user named but that cannot be had is an error in every
// mode, never a quiet switch to the program's folder; one that does not exist
// holds no mailbox for a mode that only reads.
TEST(CommandLineTest, UnusableDataFolderIsAnError) {
    TempDataDir program;
    // The Languages folder makes the temporary folder look like the program's folder, where a
    // fallback would write.
    QDir(program.path()).mkdir("Languages");
    program.write("a-file", "x");
    // A path that is a file cannot be used at all, while a path below a file simply does not exist
    // and so holds no mailbox.
    const std::pair<QString, QString> folders[] = {{program.file("a-file"), "the data folder %1 cannot be used"},
                                                   {program.file("a-file/below"), "no mailbox is configured in %1"}};
    for (const QString mode : {"--check", "--list"}) {
        for (const auto& [folder, error] : folders) {
            SCOPED_TRACE((mode + ' ' + folder).toStdString());
            const Finished run = runPendrake({mode, "--data-dir", folder}, program.path());
            // A folder that cannot be used exits with 2, like a usage error; a folder that does
            // not exist exits with 1, like one without mailboxes.
            EXPECT_EQ(run.exitCode, error.startsWith("the") ? 2 : 1);
            EXPECT_EQ(run.errors, "Pendrake: " + error.arg(folder) + "\n");
        }
    }
    // After every run the program folder still holds only the one file the test wrote, so nothing
    // fell back to it.
    EXPECT_EQ(QDir(program.path()).entryList(QDir::Files), QStringList({"a-file"})) << "no settings written elsewhere";
}

// MailBox.ini holds passwords: a start that finds it readable by others makes
// it private and says so once.
TEST(CommandLineTest, MailboxFileReadableByOthersIsMadePrivateWithOneWarning) {
    TempDataDir data;
    data.write("MailBox.ini", "");
    // The mailbox file is empty but readable by group and others, so the first start must take
    // those permission bits away.
    QFile::setPermissions(data.file("MailBox.ini"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString warning = "Pendrake: " + data.file("MailBox.ini") + " was readable by other users; it is now private to you (0600)\n";
    // A count of exactly 1 rules out the warning being printed twice in one run.
    EXPECT_EQ(runPendrake({"--check", "--data-dir", data.path()}, data.path()).errors.count(warning), 1);
    EXPECT_FALSE(QFileInfo(data.file("MailBox.ini")).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // The second start finds the file already private and so must print no warning at all.
    EXPECT_EQ(runPendrake({"--check", "--data-dir", data.path()}, data.path()).errors.count(warning), 0);
}

}  // namespace
