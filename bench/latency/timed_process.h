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
// when one is given, and waits for it. Throws std::runtime_error only when it
// cannot be started, so cleaning up after an interruption can use it.
ProcessRun runProcess(const QStringList& command, const QString& netns = {});

// Runs `command` and throws std::runtime_error, with what it printed, unless
// it exits with 0; also before and after it when SIGINT or SIGTERM came.
ProcessRun runChecked(const QStringList& command, const QString& netns = {});

// From now on SIGINT and SIGTERM end the program being run and make
// runChecked() throw, so that the caller unwinds and cleans up.
void stopOnSignals();
