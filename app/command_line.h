#pragma once

#include "app/instance_request.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the program was asked to do. "/U" counts only as the first argument
// (trimmed, upper-cased); the options may stand in any order. Anything else
// is a usage error: an unknown option, a stray argument, an option given
// twice, two modes at once (the windowless modes, --help, --version, /U and
// the requests --show and --check-now), --json without --check.
struct CommandLine {
    enum class Mode { Tray, Check, List, Read, Inspect, Help, Version };

    Mode mode = Mode::Tray;
    bool uninstall = false;  // the first argument, trimmed and upper-cased, is "/U"
    bool json = false;       // --json: --check prints JSON
    QString dataDir;         // --data-dir DIR; empty for the default folder
    QString readMailbox;     // --read MAILBOX N
    int readNumber = 0;
    QString inspectFile;     // --inspect FILE
    std::optional<InstanceRequest> request;  // --show WINDOW, --check-now: for the tray program
    QString error;           // what makes this a usage error; empty when there is nothing

    // `arguments` excludes the program name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
};
