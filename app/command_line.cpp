#include "app/command_line.h"

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine line;
    line.uninstall = !arguments.isEmpty() && arguments.first().trimmed().toUpper() == QLatin1String("/U");

    const auto valueAfter = [&](qsizetype& i, const char* option) -> QString {
        if (i + 1 < arguments.size()) return arguments[++i];
        line.error = QStringLiteral("%1 needs a value").arg(QLatin1String(option));
        return {};
    };
    for (qsizetype i = 0; i < arguments.size() && line.error.isEmpty(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--data-dir")) {
            line.dataDir = valueAfter(i, "--data-dir");
        } else if (argument == QLatin1String("--check")) {
            line.mode = Mode::Check;
        } else if (argument == QLatin1String("--list")) {
            line.mode = Mode::List;
        } else if (argument == QLatin1String("--read")) {
            line.mode = Mode::Read;
            line.readMailbox = valueAfter(i, "--read");
            bool ok = false;
            const QString number = valueAfter(i, "--read");
            line.readNumber = number.toInt(&ok);
            if (line.error.isEmpty() && (!ok || line.readNumber < 1))
                line.error = QStringLiteral("--read needs a mailbox name and a message number from 1");
        } else if (argument == QLatin1String("--inspect")) {
            line.mode = Mode::Inspect;
            line.inspectFile = valueAfter(i, "--inspect");
        } else if (argument == QLatin1String("--show")) {
            const QString window = valueAfter(i, "--show");
            line.request = requestNamed(window);
            if (line.error.isEmpty() && (!line.request || *line.request == InstanceRequest::CheckNow))
                line.error = QStringLiteral("--show needs one of: reader, mailboxes, options, about");
        } else if (argument == QLatin1String("--check-now")) {
            line.request = InstanceRequest::CheckNow;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.mode = Mode::Help;
        } else if (argument == QLatin1String("--version")) {
            line.mode = Mode::Version;
        }
        // Anything else is ignored, as a tray program started with stray arguments should be.
    }
    return line;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Usage: pendrake [/U] [--data-dir DIR] [--show WINDOW | --check-now]\n"
        "       pendrake [--data-dir DIR] [--check | --list | --read MAILBOX N | --inspect FILE]\n"
        "\n"
        "Without a mode, starts the tray program (once per user).\n"
        "  /U                 ask a running Pendrake to quit (first argument only)\n"
        "  --show WINDOW      open a window of the tray program: reader, mailboxes, options or about\n"
        "                     (starts Pendrake first when it is not running)\n"
        "  --check-now        check every mailbox now and show the balloon, as the tray menu does\n"
        "  --data-dir DIR     keep MailBox.ini and Kestrin.ini in DIR\n"
        "  --check            check every mailbox once and print the balloon's lines\n"
        "  --list             list every message of every mailbox as JSON\n"
        "  --read MAILBOX N   print message N of MAILBOX as JSON\n"
        "  --inspect FILE     parse FILE as a message answered to RETR and print JSON\n"
        "  --help             show this text\n"
        "  --version          show the version\n"
        "\n"
        "A usage error exits with status 2.\n");
}
