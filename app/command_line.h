#pragma once

#include "app/instance_request.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the program was asked to do. Only the first argument decides "/U";
// the options below may stand anywhere and are looked for by name.
struct CommandLine {
    enum class Mode { Tray, Check, List, Read, Inspect, Help, Version };

    Mode mode = Mode::Tray;
    bool uninstall = false;  // the first argument, trimmed and upper-cased, is "/U"
    QString dataDir;         // --data-dir DIR; empty for the default folder
    QString readMailbox;     // --read MAILBOX N
    int readNumber = 0;
    QString inspectFile;     // --inspect FILE
    std::optional<InstanceRequest> request;  // --show WINDOW, --check-now: for the tray program
    QString error;           // set when an option lacks its value

    // `arguments` excludes the program name.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
};
