#pragma once

#include "credentials/event_wait.h"
#include "settings/language_catalogue.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command a mailbox gets its password or token from (PasswordCommand=):
// `pass`, `secret-tool lookup ...`, or an OAuth2 token helper that refreshes
// its tokens itself.
class PasswordCommand {
public:
    static constexpr int TimeLimitMs = 10000;
    // Output kept; a command that prints more is not stored beyond it.
    static constexpr qsizetype MaxOutputBytes = 64 * 1024;
    static constexpr qsizetype MaxErrorBytes = 4 * 1024;

    // Splits a command line as a desktop entry's Exec line is split: words
    // between blanks; double quotes keep blanks in a word, and within them a
    // backslash takes the next ", `, $ or \ literally. No shell, no field
    // codes, no ~. None when a quote is left open or there are no words.
    static std::optional<QStringList> split(const QString& commandLine);

    PasswordCommand(const LanguageCatalogue& catalogue, EventWait& wait);

    int timeLimitMs = TimeLimitMs;

    // Runs the command without a shell (no input, at most timeLimitMs) and
    // returns the first line of what it printed. Throws CredentialError: the
    // line is not valid, the program cannot be started, it runs too long (it
    // is then killed), it ends with a status other than 0 (the message adds
    // the first line it wrote to standard error) or prints an empty first line.
    QString firstLine(const QString& commandLine);

private:
    [[noreturn]] void fail(const CatalogueText& text, const QString& detail = {}) const;

    const LanguageCatalogue& catalogue_;
    EventWait& wait_;
};
