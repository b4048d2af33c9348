#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "settings/language_catalogue.h"
#include "settings/settings_store.h"

class MailboxConnection;

// What the reader is doing; Cancel looks at it to know what to stop.
enum class ReaderMode { Idle = 0, Listing = 1, Reading = 2, Deleting = 3 };

// The reader's state, one for the window and the passes it runs.
struct ReaderState {
    bool reading = false;  // a pass runs; clearing it asks the pass to stop
    bool error = false;    // the last protocol step failed
    QStringList warnings;  // what each warning line said, without "Warning: "
    ReaderMode mode = ReaderMode::Idle;
};

// One listed message: a row of the reader's list.
struct ReaderRow {
    int number = 0;  // the message's number on its server
    QString mailbox;
    QString subject;
    QString from;
    QString size;
    QString date;
    QString time;
    QString messageId;  // as the header gave it when listed, possibly empty
    qint64 bytes = 0;   // the size LIST gave
    QDateTime dateTime;  // the Date header as local time; the empty date without one
};

// Where a pass gets its settings, texts and time, and where it reports to.
// The window shows what it reports; the command line prints it; tests read it.
struct ReaderContext {
    SettingsStore& settings;  // the passes also keep what they learn of certificates
    const LanguageCatalogue& catalogue;
    std::function<QDateTime()> now;
    ReaderState& state;
    std::function<void(const QString&)> appendLog;  // one line of the session log
    std::function<void()> processMessages;          // let the window run between steps
};

// What the listing, reading and delete passes share: the session log, the
// warning logger, and the network objects that exist while a pass runs.
class ReaderPass {
public:
    explicit ReaderPass(ReaderContext& context);
    virtual ~ReaderPass();
    ReaderPass(const ReaderPass&) = delete;
    ReaderPass& operator=(const ReaderPass&) = delete;

    // Called by a handler that runs while the pass waits (Cancel): marks the
    // open connection closed and closes it, so the waiting step fails at once
    // and the session ends without QUIT.
    void abandonConnection();

protected:
    // The current local time, one space, the mailbox, ": " and the event.
    void logEvent(const QString& mailbox, const QString& event);
    // "Warning: " and the text.
    void logWarning(const QString& text);
    void processMessages();

    // Clears the error flag and runs one protocol step on `mailbox`; a network
    // failure goes to the warning logger, naming the mailbox, and sets the flag.
    // True when the step succeeded.
    bool attempt(const QString& mailbox, const std::function<void()>& step);

    // Runs a pass in its reader mode with the reading flag set, back to idle at
    // the end. Creates the network objects at the start and releases them at
    // the end, however the pass ends: an error outside the network family ends
    // it with a warning line instead of leaving the window stuck.
    void runWithConnection(ReaderMode mode, const std::function<void(MailboxConnection&)>& pass);

    ReaderContext& context_;
    ReaderState& state_;

private:
    std::unique_ptr<MailboxConnection> connection_;
};
