/*
 * Runs a command in a child process, optionally inside a named network namespace, and waits for
 * it. Its standard output and error go into temporary files, and the wait measures wall time and
 * peak resident memory through wait4. stopOnSignals installs a handler that records an
 * interruption and sends SIGTERM to the child stored in `running`. runChecked reads that flag
 * around runProcess and turns a nonzero exit into an exception that carries what the program
 * printed. The two file-scope variables are the only state the handler shares with runProcess.
 */
#include "bench/latency/timed_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace {

// Set by the signal handler and never reset, so once set every later runChecked() throws before
// starting anything.
volatile sig_atomic_t interrupted = 0;
// The pid being waited for, or 0 between runs, so the handler only signals a child that runProcess
// is still waiting on.
volatile pid_t running = 0;

void interrupt(int) {
    interrupted = 1;
    if (running > 0) kill(running, SIGTERM);
}

QByteArray readAll(QTemporaryFile& file) {
    file.seek(0);
    return file.readAll();
}

}  // namespace

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = interrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

ProcessRun runProcess(const QStringList& command, const QString& netns) {
    QTemporaryFile output, errors;
    if (!output.open() || !errors.open()) throw std::runtime_error("no temporary file for a program's output");
    // Opened before fork with O_CLOEXEC, so the executed program does not inherit the descriptor;
    // -1 stands for no namespace.
    const int space = netns.isEmpty() ? -1 : ::open(qPrintable("/run/netns/" + netns), O_RDONLY | O_CLOEXEC);
    if (!netns.isEmpty() && space < 0) throw std::runtime_error(("no network namespace " + netns).toStdString());

    std::vector<QByteArray> arguments;
    for (const QString& argument : command) arguments.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    // The pointers are taken only after `arguments` has stopped growing, so no reallocation moves
    // the bytes, and `arguments` outlives execvp.
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        // Exit 126 when the namespace cannot be entered and 127 when exec fails, so the two cases
        // reach the caller as different exit codes.
        if (space >= 0 && setns(space, CLONE_NEWNET) != 0) _exit(126);
        dup2(output.handle(), STDOUT_FILENO);
        dup2(errors.handle(), STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (space >= 0) ::close(space);
    if (child < 0) throw std::runtime_error("cannot start " + command.first().toStdString());
    running = child;
    ProcessRun run;
    int status = 0;
    rusage usage{};
    // Retried on EINTR because the interrupt handler may run during the wait; the child is still
    // reaped afterwards.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    running = 0;
    // Nanoseconds to milliseconds, e.g. 1500000 ns gives 1.5.
    run.ms = timer.nsecsElapsed() / 1e6;
    run.peakKb = usage.ru_maxrss;
    // A child ended by a signal, such as the SIGTERM sent by the handler, reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files were written through the child's descriptors, so readAll rewinds before reading.
    run.output = readAll(output);
    run.errors = readAll(errors);
    return run;
}

ProcessRun runChecked(const QStringList& command, const QString& netns) {
    if (interrupted) throw std::runtime_error("interrupted");
    ProcessRun run = runProcess(command, netns);
    // Checked again after the wait, so an interruption wins over whatever exit code the killed
    // child left.
    if (interrupted) throw std::runtime_error("interrupted");
    if (run.exitCode != 0)
        throw std::runtime_error((command.join(u' ') + " failed (" + QString::number(run.exitCode) + "):\n" +
                                  QString::fromLocal8Bit(run.output + run.errors))
                                     .toStdString());
    return run;
}
