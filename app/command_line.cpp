/*
 * Parses the argument list into a CommandLine in one forward pass. Parser keeps an index into the
 * arguments: option() consumes one argument and value() consumes any values it takes. The first
 * failure is kept in line_.error and later ones are dropped. Every mode and request passes through
 * takeMode, so a second one becomes an error naming both, and given_ catches an option written
 * twice. After the loop, --json is checked against the chosen mode.
 */
#include "app/command_line.h"

namespace {

// Reads the arguments one by one into a command line, stopping at the first usage error.
class Parser {
public:
    explicit Parser(const QStringList& arguments) : arguments_(arguments) {}

    CommandLine parse() {
        // "/U" counts only at index 0, and " /u " matches too. It is taken as a mode, so "/U
        // --check" fails with "/U and --check cannot be given together".
        if (!arguments_.isEmpty() && arguments_.first().trimmed().toUpper() == QLatin1String("/U")) {
            line_.uninstall = true;
            takeMode(QStringLiteral("/U"));
            ++next_;
        }
        while (line_.error.isEmpty() && next_ < arguments_.size()) option(arguments_[next_++]);
        if (line_.error.isEmpty() && line_.json && line_.mode != CommandLine::Mode::Check)
            line_.error = QStringLiteral("--json goes with --check");
        return line_;
    }

private:
    using Mode = CommandLine::Mode;

    void option(const QString& argument) {
        // Only arguments read as options are recorded, since values are taken by value(). So
        // "--data-dir a --data-dir b" fails, while "--data-dir --json --json" fails only on the
        // second --json.
        if (given_.contains(argument)) return fail(argument + QStringLiteral(" is given twice"));
        given_ << argument;
        if (argument == QLatin1String("--data-dir")) {
            line_.dataDir = value(argument);
            // An empty folder is refused here. When the value itself was missing, the earlier
            // "needs a value" message is the one kept.
            if (line_.dataDir.isEmpty()) fail(QStringLiteral("--data-dir needs a folder"));
        } else if (argument == QLatin1String("--json")) {
            line_.json = true;
        } else if (argument == QLatin1String("--check")) {
            setMode(argument, Mode::Check);
        } else if (argument == QLatin1String("--list")) {
            setMode(argument, Mode::List);
        } else if (argument == QLatin1String("--read")) {
            setMode(argument, Mode::Read);
            line_.readMailbox = value(argument);
            bool ok = false;
            // --read takes two values in order. "--read Work 0" or "--read Work x" fails, and the
            // line_.error test keeps a missing-value message in front of this one.
            line_.readNumber = value(argument).toInt(&ok);
            if (line_.error.isEmpty() && (!ok || line_.readNumber < 1))
                fail(QStringLiteral("--read needs a mailbox name and a message number from 1"));
        } else if (argument == QLatin1String("--inspect")) {
            setMode(argument, Mode::Inspect);
            line_.inspectFile = value(argument);
        } else if (argument == QLatin1String("--show")) {
            // --show and --check-now take the mode slot but leave the mode as Tray: they become a
            // request for the running tray program.
            takeMode(argument);
            line_.request = requestNamed(value(argument));
            // requestNamed may give nothing for an unknown word, and CheckNow is reached only
            // through --check-now, never through --show.
            if (line_.error.isEmpty() && (!line_.request || *line_.request == InstanceRequest::CheckNow))
                fail(QStringLiteral("--show needs one of: reader, mailboxes, options, about"));
        } else if (argument == QLatin1String("--check-now")) {
            takeMode(argument);
            line_.request = InstanceRequest::CheckNow;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            setMode(argument, Mode::Help);
        } else if (argument == QLatin1String("--version")) {
            setMode(argument, Mode::Version);
        } else if (argument.startsWith(u'-')) {
            fail(QStringLiteral("unknown option %1").arg(argument));
        } else {
            fail(QStringLiteral("unexpected argument '%1'").arg(argument));
        }
    }

    void setMode(const QString& argument, Mode mode) {
        takeMode(argument);
        line_.mode = mode;
    }
    // One mode per start.
    void takeMode(const QString& argument) {
        // For "--check --list" the message is "--check and --list cannot be given together".
        if (!modeGiven_.isEmpty()) fail(QStringLiteral("%1 and %2 cannot be given together").arg(modeGiven_, argument));
        modeGiven_ = argument;
    }
    QString value(const QString& option) {
        // The next argument is taken whatever it looks like, so "--data-dir --check" uses
        // "--check" as the folder.
        if (next_ < arguments_.size()) return arguments_[next_++];
        fail(option + QStringLiteral(" needs a value"));
        return {};
    }
    void fail(const QString& error) {
        if (line_.error.isEmpty()) line_.error = error;
    }

    // The list is held by reference; a Parser lives only inside CommandLine::parse, while the
    // caller's list exists.
    const QStringList& arguments_;
    qsizetype next_ = 0;
    CommandLine line_;
    QStringList given_;
    QString modeGiven_;
};

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) { return Parser(arguments).parse(); }

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: pendrake [/U] [--data-dir DIR]\n"
        "       pendrake [--data-dir DIR] --show WINDOW | --check-now\n"
        "       pendrake [--data-dir DIR] --check [--json] | --list | --read MAILBOX N\n"
        "       pendrake --inspect FILE | --help | --version\n"
        "\n"
        "Without a mode, starts the tray program (once per user).\n"
        "  /U                 ask a running Pendrake to quit (first argument only)\n"
        "  --show WINDOW      open a window of the tray program: reader, mailboxes, options or about\n"
        "                     (starts Pendrake first when it is not running)\n"
        "  --check-now        check every mailbox now and show the balloon, as the tray menu does\n"
        "  --data-dir DIR     keep MailBox.ini and Kestrin.ini in DIR\n"
        "  --check            check every mailbox once and print the balloon's lines\n"
        "  --json             with --check: print each mailbox's count, new mail and error as JSON\n"
        "  --list             list every message of every mailbox as JSON\n"
        "  --read MAILBOX N   print message N of MAILBOX as JSON\n"
        "  --inspect FILE     parse FILE as a message answered to RETR and print JSON\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "\n"
        "Exit status: 0 when every mailbox was reached, 1 when any failed (or none is set up),\n"
        "2 for a usage error.\n");
}
