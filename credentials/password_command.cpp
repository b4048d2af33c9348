/*
 * Splits a command line into a program and its arguments, runs it through QProcess inside an
 * EventWait with no input, and returns the first line of its standard output. Output and errors
 * are gathered up to fixed limits as they arrive, and the rest is drained after the process ends.
 * Every failure goes through fail(), which looks up the catalogue text, appends a shortened detail
 * and throws CredentialError.
 */
#include "credentials/password_command.h"

#include "credentials/credential_error.h"
#include "settings/catalogue_texts.h"

#include <QProcess>

namespace {

// What a command may write in a message of ours.
constexpr qsizetype MaxDetailLength = 200;

bool escapableInQuotes(QChar c) { return c == u'"' || c == u'`' || c == u'$' || c == u'\\'; }

// Appends what `read` gives, keeping at most `limit` bytes: a command that
// prints without end must not make us grow without end.
void appendBounded(QByteArray& kept, const QByteArray& read, qsizetype limit) {
    // For example, with a limit of 65536 and 65530 bytes kept, a read of 10 bytes keeps 6. Once
    // the limit is reached, left(0) adds nothing, and qMax keeps the count from going negative.
    kept += read.left(qMax<qsizetype>(0, limit - kept.size()));
}

QString firstLineOf(const QByteArray& output) {
    const qsizetype end = output.indexOf('\n');
    QByteArray line = end < 0 ? output : output.left(end);
    // Drops the CR of a CRLF line end.
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

}  // namespace

std::optional<QStringList> PasswordCommand::split(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine[i];
        if (quoted) {
            // Inside quotes, only a closing quote ends the quoting and the word goes on; an
            // unescaped backslash stays literal.
            if (c == u'"') quoted = false;
            else if (c == u'\\' && i + 1 < commandLine.size() && escapableInQuotes(commandLine[i + 1])) word += commandLine[++i];
            else word += c;
        } else if (c.isSpace()) {
            // Runs of blanks give no empty words, but `a "" b` gives three words, the middle one
            // empty, because a quote sets inWord.
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            // A quote in the middle of a word continues that word: ab"c d" gives the single word
            // "abc d".
            if (c == u'"') quoted = true;
            else word += c;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words << word;
    if (words.isEmpty()) return std::nullopt;
    return words;
}

PasswordCommand::PasswordCommand(const LanguageCatalogue& catalogue, EventWait& wait)
    : catalogue_(catalogue), wait_(wait) {}

void PasswordCommand::fail(const CatalogueText& text, const QString& detail) const {
    QString message = catalogue_.text(text);
    // At most MaxDetailLength characters of the detail are shown.
    if (!detail.isEmpty()) message += QStringLiteral(": ") + detail.left(MaxDetailLength);
    throw CredentialError(message);
}

QString PasswordCommand::firstLine(const QString& commandLine) {
    using namespace Texts::Mailbox;
    const std::optional<QStringList> words = split(commandLine);
    if (!words) fail(CommandInvalid);

    QProcess process;
    // With no input, a command that prompts reads end of file instead of waiting until the time
    // limit.
    process.setStandardInputFile(QProcess::nullDevice());
    QByteArray output;
    QByteArray errors;
    bool failedToStart = false;
    const EventWait::Outcome outcome = wait_.run(timeLimitMs, [&](QObject& scope, const std::function<void()>& done) {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &scope,
                         [&] { appendBounded(output, process.readAllStandardOutput(), MaxOutputBytes); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &scope,
                         [&] { appendBounded(errors, process.readAllStandardError(), MaxErrorBytes); });
        QObject::connect(&process, &QProcess::finished, &scope, done);
        QObject::connect(&process, &QProcess::errorOccurred, &scope, [&, done](QProcess::ProcessError error) {
            // Only FailedToStart ends the wait here; a crash or a kill is reported through
            // finished.
            if (error != QProcess::FailedToStart) return;
            failedToStart = true;
            done();
        });
        process.start(words->first(), words->mid(1));
    });
    // Checked before the outcome, because a failed start also ends the wait as Done.
    if (failedToStart) fail(CommandNotStarted, words->first());
    if (outcome != EventWait::Outcome::Done) {
        // On a timeout or a cancel, the process is killed and given up to a second to end before
        // `process` goes out of scope.
        process.kill();
        process.waitForFinished(1000);
        fail(CommandTimedOut);
    }
    // Drains what arrived together with `finished` but was not yet read by the handlers above.
    appendBounded(output, process.readAllStandardOutput(), MaxOutputBytes);
    appendBounded(errors, process.readAllStandardError(), MaxErrorBytes);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(CommandFailed, firstLineOf(errors.trimmed()).trimmed());
    const QString line = firstLineOf(output);
    // An empty first line fails even if later lines hold text.
    if (line.isEmpty()) fail(CommandNoOutput);
    return line;
}
