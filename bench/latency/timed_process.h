#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// One run of a program, waited for: its wall time, its peak resident memory
// and what it printed.
struct ProcessRun {
    double ms = 0;
    long peakKb = 0;
    int exitCode = -1;  // -1 when a signal ended it
    QByteArray output;  // stdout
    QByteArray errors;  // stderr
};

// Runs `command`, inside the network namespace `netns` (a name of `ip netns`)
// when one is given, and waits for it. Throws std::runtime_error when it
// cannot be started, and once it has ended if SIGINT or SIGTERM came meanwhile.
ProcessRun runProcess(const QStringList& command, const QString& netns = {});

// Runs `command` and throws std::runtime_error, with what it printed, unless it exits with 0.
ProcessRun runChecked(const QStringList& command, const QString& netns = {});

// From now on SIGINT and SIGTERM end the program being run and make
// runProcess() throw, so that the caller unwinds and cleans up.
void stopOnSignals();
