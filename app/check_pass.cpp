#include "app/check_pass.h"

#include "app/balloon_text.h"
#include "mail/date_parser.h"

#include <QFileInfo>

#include <algorithm>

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
    if (state.busy || state.mailboxList.isEmpty()) return std::nullopt;
    const QDateTime now = clock_.now();
    if (kind == CheckKind::Scheduled && wholeMinutesBetween(state.lastCheckTime, now) < state.checkInterval)
        return std::nullopt;
    state.lastCheckTime = now;
    // Without a network only the servers on this machine are asked.
    const bool online = internet_.connected();
    if (!online && !anyMailboxOnLoopback(settings_, state.mailboxList)) return std::nullopt;

    const NewMessagesRule rule = settings_.newMessagesRule();
    SeenIdStore seen(settings_.dataFolder());
    if (remembersSeen) forgetStaleSeenLists(seen, rule, state.mailboxList);
    const MailboxChecker checker({rule, online, remembersSeen}, seen, catalogue_, clock_);
    report_ = CheckReport{now, {}};
    {
        MailboxConnection connection(settings_, catalogue_);
        connection.client.setSessionTimeout(mailboxTimeLimitMs);
        BusyWhileAlive busy(state.busy);
        if (started) started();
        const QStringList mailboxes = state.mailboxList;
        for (const QString& name : mailboxes) {
            if (processMessages) processMessages();
            // Quit and the uninstall message clear the flag: skip what is left.
            if (!state.busy || name.isEmpty()) continue;
            const MailboxEntry mailbox = settings_.mailbox(name, MailboxKeys::PortDefaultForCheck);
            report_.mailboxes.append(checker.check(connection, mailbox));
            // Whatever this mailbox left behind (an open connection, a TLS mode),
            // the next one is contacted as if it were the first of the pass.
            try {
                connection.client.resetForNextMailbox();
            } catch (const std::exception&) {
                // Closing cannot fail in a way the next mailbox would notice.
            }
        }
    }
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

QString CheckPass::soundToPlay() const {
    const IniFile& options = settings_.options();
    if (!options.readBool(OptionKeys::Section, OptionKeys::PlaySound, OptionKeys::PlaySoundDefault)) return {};
    const QString file = options.readString(OptionKeys::Section, OptionKeys::SoundFile, OptionKeys::SoundFileDefault);
    if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
    const qsizetype dot = file.lastIndexOf(u'.');
    const bool wave = dot >= 0 && dot > file.lastIndexOf(u'/') && file.mid(dot).toUpper() == QLatin1String(".WAV");
    return wave ? file : QString();
}

bool anyMailboxOnLoopback(const SettingsStore& settings, const QStringList& names) {
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return isLoopbackHost(settings.mailbox(name, MailboxKeys::PortDefaultForCheck).popServer);
    });
}
