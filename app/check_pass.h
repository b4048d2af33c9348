#pragma once

#include "app/clock.h"
#include "app/internet_connection.h"
#include "app/mailbox_check.h"
#include "settings/language_catalogue.h"
#include "settings/settings_store.h"
#include "reader/mailbox_connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A check started from the menu, or by the timer.
enum class CheckKind { Manual, Scheduled };

// The tray controller's state that a check pass reads and changes.
struct CheckState {
    bool busy = false;  // a pass runs or a window opened from the tray is open
    int checkInterval = OptionKeys::TimeIntervalDefault;  // minutes
    QDateTime lastCheckTime;
    QStringList mailboxList;  // section names of the mailbox file, in file order

    // The state right after start-up: interval and mailboxes from the files, last check now.
    static CheckState atStartUp(const SettingsStore& settings, const Clock& clock);
};

// What the last pass that contacted the servers found, mailbox by mailbox
// (those with settings missing or out of reach too, with the reason).
struct CheckReport {
    QDateTime time;
    QList<MailboxCheck> mailboxes;

    // What the balloon counted over all mailboxes.
    qint64 total() const;
    bool anyFailed() const;
};

// What a pass asks to show at its end.
struct Balloon {
    QString text;       // one line per mailbox, separated by carriage returns
    QString soundFile;  // the WAV file to play with it; empty for none
};

// One check of every mailbox: counts the messages waiting on each server (a
// few servers at a time, each on its own connection) and
// builds the balloon's lines. The tray runs it on its timer and from its menu,
// the command line runs it once; both show what it returns.
class CheckPass {
public:
    // `settings` also keeps what a pass learns of the servers' certificates.
    CheckPass(SettingsStore& settings, const LanguageCatalogue& catalogue, const Clock& clock,
              InternetConnection& internet);

    // Runs again and again while the servers are asked, so the windows stay
    // alive and a Quit can stop the pass.
    std::function<void()> processMessages;
    // Runs once the pass has passed its schedule and connection tests and starts on the servers.
    std::function<void()> started;

    // The last pass that started on the servers.
    const CheckReport& lastReport() const { return report_; }

    // Whatever a server does, one mailbox takes no longer than this from connect to QUIT.
    int mailboxTimeLimitMs = 60000;
    // Whether counting unseen mail stores what it saw for the next pass; the
    // command line's check leaves that to the tray program.
    bool remembersSeen = true;

    // The balloon to show, or none: the pass did not run, or a scheduled pass counted nothing.
    std::optional<Balloon> run(CheckState& state, CheckKind kind);

    // Mailboxes asked at the same time, each on a connection and thread of its own.
    static constexpr int MaxSideBySide = 8;

private:
    // Checks the mailboxes, up to MaxSideBySide at a time, while this thread
    // keeps processing messages; the checks come in the mailboxes' order, none
    // for those a Quit left unchecked.
    QList<std::optional<MailboxCheck>> checkSideBySide(const QList<MailboxEntry>& mailboxes,
                                                       const MailboxChecker& checker, const CheckState& state);
    // The sound that goes with a balloon: the options' file when sound is on,
    // the file exists and its extension is ".wav" in any letter case.
    QString soundToPlay() const;
    // The stored lists of unseen mail are kept only for the mailboxes that are
    // counted so now: any other would announce stale mail once counted again.
    void forgetStaleSeenLists(SeenIdStore& seen, NewMessagesRule rule, const QStringList& mailboxes) const;

    SettingsStore& settings_;
    const LanguageCatalogue& catalogue_;
    const Clock& clock_;
    InternetConnection& internet_;
    CheckReport report_;
};

// Whether any of these mailboxes has its server on this machine, where no network is needed.
bool anyMailboxOnLoopback(const SettingsStore& settings, const QStringList& names);
