/*
 * Runs one check pass over the configured mailboxes. run() applies the busy, schedule and network
 * tests, reads each mailbox's settings and passes them to checkSideBySide. checkSideBySide spreads
 * the mailboxes over up to MaxSideBySide worker threads, while the calling thread answers their
 * password requests and keeps processing messages. Results land in report_ in the mailboxes' order
 * and become the balloon's text, with a sound chosen from the options. state.busy stays set for
 * the whole server phase, and clearing it from outside makes the workers stop taking mailboxes.
 */
#include "app/check_pass.h"

#include "app/balloon_text.h"
#include "credentials/mailbox_secrets.h"
#include "mail/date_parser.h"
#include "mail/mail_error.h"
#include "mail/network_wait_hook.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {
// Clears the busy flag however the pass ends.
struct BusyWhileAlive {
    explicit BusyWhileAlive(bool& flag) : flag(flag) { flag = true; }
    ~BusyWhileAlive() { flag = false; }
    bool& flag;
};
}  // namespace

CheckState CheckState::atStartUp(const SettingsStore& settings, const Clock& clock) {
    CheckState state;
    state.checkInterval = settings.timeInterval();
    // Because the last check counts as now, the first scheduled pass waits a whole interval after
    // start-up.
    state.lastCheckTime = clock.now();
    state.mailboxList = settings.mailboxNames();
    return state;
}

qint64 CheckReport::total() const {
    qint64 total = 0;  // two servers may each claim 2^31-1 messages
    for (const MailboxCheck& mailbox : mailboxes)
        if (mailbox.line == BalloonLine::Count) total += mailbox.count();
    return total;
}

bool CheckReport::anyFailed() const {
    return std::any_of(mailboxes.begin(), mailboxes.end(),
                       [](const MailboxCheck& mailbox) { return !mailbox.failure.isEmpty(); });
}

CheckPass::CheckPass(SettingsStore& settings, const LanguageCatalogue& catalogue, const Clock& clock,
                     InternetConnection& internet)
    : settings_(settings), catalogue_(catalogue), clock_(clock), internet_(internet) {}

std::optional<Balloon> CheckPass::run(CheckState& state, CheckKind kind) {
    // A running pass, an open window or an empty mailbox list returns at once, and lastCheckTime
    // is left where it was.
    if (state.busy || state.mailboxList.isEmpty()) return std::nullopt;
    const QDateTime now = clock_.now();
    // The timer ticks every minute: with an interval of 10 and a last check at 9:00, a scheduled
    // pass goes ahead only once wholeMinutesBetween reaches 10.
    if (kind == CheckKind::Scheduled && wholeMinutesBetween(state.lastCheckTime, now) < state.checkInterval)
        return std::nullopt;
    // The time moves before the network test, so an offline tick also restarts the interval.
    state.lastCheckTime = now;
    // Without a network only the servers on this machine are asked.
    const bool online = internet_.connected();
    if (!online && !anyMailboxOnLoopback(settings_, state.mailboxList)) return std::nullopt;

    const NewMessagesRule rule = settings_.newMessagesRule();
    SeenIdStore seen(settings_.dataFolder());
    if (remembersSeen) forgetStaleSeenLists(seen, rule, state.mailboxList);
    const MailboxChecker checker({rule, online, remembersSeen}, seen, catalogue_, clock_);
    // The report is replaced only here, after every early return, so lastReport keeps the previous
    // pass's findings when a pass does not reach the servers.
    report_ = CheckReport{now, {}};
    {
        // The busy scope closes before the balloon is built, so a pass that throws also clears the
        // flag.
        BusyWhileAlive busy(state.busy);
        if (started) started();
        // Read here, on this thread, before any session starts.
        QList<MailboxEntry> mailboxes;
        for (const QString& name : state.mailboxList)
            if (!name.isEmpty()) mailboxes.append(settings_.mailbox(name, MailboxKeys::PortDefaultForCheck));
        for (std::optional<MailboxCheck>& check : checkSideBySide(mailboxes, checker, state))
            if (check) report_.mailboxes.append(std::move(*check));
    }
    // A manual pass always yields a balloon, even for zero messages. A scheduled one with a total
    // of 0 yields none, even when mailboxes failed.
    if (report_.total() == 0 && kind == CheckKind::Scheduled) return std::nullopt;
    return Balloon{balloonText(report_.mailboxes, catalogue_), soundToPlay()};
}

void CheckPass::forgetStaleSeenLists(SeenIdStore& seen, NewMessagesRule rule, const QStringList& mailboxes) const {
    try {
        seen.keepOnly(rule == NewMessagesRule::Unseen ? mailboxes : QStringList());
    } catch (const IniFileError& error) {
        // Each mailbox's own list is replaced when it is checked; a stale one only lingers.
        qWarning("%s", error.what());
    }
}

namespace {
// A session's request for its mailbox's password, served on the pass's own
// thread, where the keyring (D-Bus) and the password commands are asked.
struct SecretRequest {
    const MailboxEntry& mailbox;
    QString secret;
    std::exception_ptr failure;
    bool answered = false;
};
}  // namespace

QList<std::optional<MailboxCheck>> CheckPass::checkSideBySide(const QList<MailboxEntry>& mailboxes,
                                                             const MailboxChecker& checker, const CheckState& state) {
    QList<std::optional<MailboxCheck>> checks(mailboxes.size());
    std::atomic<bool> stop = false;
    std::atomic<qsizetype> next = 0;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<SecretRequest*> secretRequests;
    const qsizetype sessions = std::min<qsizetype>(MaxSideBySide, mailboxes.size());
    // The pass thread waits until this count reaches zero; each worker lowers it once, as its last
    // step.
    qsizetype running = sessions;  // guarded by mutex: sessions that finish lower it while others start
    const auto work = [&] {
        MailboxConnection connection(settings_, catalogue_);
        connection.client.setSessionTimeout(mailboxTimeLimitMs);
        connection.client.setStopFlag(&stop);
        // The worker blocks until the pass thread marks its request answered. The request lives on
        // this worker's stack, and its pointer in the queue stays valid because the worker does
        // not return before answered is set.
        connection.secretSource = [&](const MailboxEntry& mailbox) {
            SecretRequest request{mailbox, {}, {}};
            std::unique_lock lock(mutex);
            secretRequests.push_back(&request);
            changed.notify_all();
            changed.wait(lock, [&] { return request.answered; });
            // The keyring's or the password command's exception is raised again in the worker,
            // inside the check of the mailbox that asked.
            if (request.failure) std::rethrow_exception(request.failure);
            return request.secret;
        };
        // The atomic next++ hands each index to exactly one worker. stop is tested before each new
        // index, so after a stop the remaining entries stay empty.
        for (qsizetype i; !stop && (i = next++) < mailboxes.size();) {
            MailboxCheck check = checker.check(connection, mailboxes[i]);
            // Whatever this mailbox left behind (an open connection, a TLS mode),
            // the next one is contacted as if it were the first.
            try {
                connection.client.resetForNextMailbox();
            } catch (const std::exception&) {
                // Closing cannot fail in a way the next mailbox would notice.
            }
            const std::lock_guard lock(mutex);
            checks[i] = std::move(check);
        }
        const std::lock_guard lock(mutex);
        // Notifying under the lock wakes the pass thread as soon as the last worker is done.
        --running;
        changed.notify_all();
    };
    MailboxSecrets secrets(catalogue_);
    const auto answer = [&](SecretRequest& request) {
        try {
            // Once stopped, waiting requests fail with ConnectionClosedError instead of asking the
            // keyring.
            if (stop) throw ConnectionClosedError();
            request.secret = secrets.secretFor(request.mailbox);
        } catch (...) {
            request.failure = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    // Three mailboxes start three threads. Twenty start eight, each taking the next index as it
    // finishes one.
    for (qsizetype i = 0; i < sessions; ++i) workers.emplace_back(work);
    for (;;) {
        SecretRequest* request = nullptr;
        {
            std::unique_lock lock(mutex);
            // The wait ends at least every 20 ms, so processMessages runs and the stop test is
            // made even when no worker asks for anything.
            changed.wait_for(lock, std::chrono::milliseconds(20),
                             [&] { return running == 0 || !secretRequests.empty(); });
            // A worker cannot finish while its request waits, so no request is left unanswered
            // when running reaches zero.
            if (running == 0) break;
            if (!secretRequests.empty()) request = secretRequests.front();
        }
        if (request) {
            // The answer is fetched outside the lock, so other workers can queue requests
            // meanwhile. Only this thread pops, so the front is still this request afterwards.
            answer(*request);
            const std::lock_guard lock(mutex);
            secretRequests.pop_front();
            request->answered = true;
            changed.notify_all();
        }
        if (processMessages) processMessages();
        // Quit and the uninstall message clear the flag: every session ends at once, nothing more starts.
        const NetworkWaitHook* waitHook = NetworkWaitHook::forCurrentThread();
        if (!state.busy || (waitHook && waitHook->waitsCancelled())) stop = true;
    }
    // Every worker has ended its loop by now; join only reclaims the threads before checks is
    // returned.
    for (std::thread& worker : workers) worker.join();
    return checks;
}

QString CheckPass::soundToPlay() const {
    const IniFile& options = settings_.options();
    if (!options.readBool(OptionKeys::Section, OptionKeys::PlaySound, OptionKeys::PlaySoundDefault)) return {};
    const QString file = options.readString(OptionKeys::Section, OptionKeys::SoundFile, OptionKeys::SoundFileDefault);
    if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
    const qsizetype dot = file.lastIndexOf(u'.');
    // The dot must come after the last slash: "/home/u/ring.WAV" plays, while "/snd.d/bell" has no
    // extension and plays nothing.
    const bool wave = dot >= 0 && dot > file.lastIndexOf(u'/') && file.mid(dot).toUpper() == QLatin1String(".WAV");
    return wave ? file : QString();
}

bool anyMailboxOnLoopback(const SettingsStore& settings, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return isLoopbackHost(settings.mailbox(name, MailboxKeys::PortDefaultForCheck).popServer);
    });
}
