#include "app/check_pass.h"

#include "mail/date_parser.h"
#include "mail/mail_error.h"
#include "settings/catalogue_texts.h"
#include "ui/reader/failure_text.h"

#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int NewMessageMinutes = 60;
constexpr int BalloonMaxLength = 255;
constexpr QChar LineSeparator = u'\r';

bool complete(const MailboxEntry& mailbox) {
    return !mailbox.name.isEmpty() && !mailbox.popServer.isEmpty() && mailbox.port >= 20 && mailbox.port <= 65535 &&
           !mailbox.login.isEmpty() && !mailbox.password.isEmpty();
}

// The reason a step failed, kept for the tray's tooltip.
QString reasonOf(const std::exception& error) {
    if (const auto* network = dynamic_cast<const NetworkError*>(&error)) return failureText(*network);
    return failureText(QString::fromStdString(error.what()));
}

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

    QString text;
    qint64 total = 0;  // two servers may each claim 2^31-1 messages
    report_ = CheckReport{now, {}};
    {
        MailboxConnection connection(settings_);
        connection.client.setSessionTimeout(mailboxTimeLimitMs);
        BusyWhileAlive busy(state.busy);
        if (started) started();
        const QStringList mailboxes = state.mailboxList;
        for (const QString& name : mailboxes) {
            if (processMessages) processMessages();
            // Quit and the uninstall message clear the flag: skip what is left.
            if (!state.busy) continue;
            const MailboxEntry mailbox = settings_.mailbox(name, MailboxKeys::PortDefaultForCheck);
            if (!complete(mailbox) || (!online && !isLoopbackHost(mailbox.popServer))) continue;
            if (const auto line = checkMailbox(connection, mailbox, total)) text += *line + LineSeparator;
            // Whatever this mailbox left behind (an open connection, a TLS mode),
            // the next one is contacted as if it were the first of the pass.
            try {
                connection.client.resetForNextMailbox();
            } catch (const std::exception&) {
                // Closing cannot fail in a way the next mailbox would notice.
            }
        }
    }
    if (total == 0 && kind == CheckKind::Scheduled) return std::nullopt;
    text.chop(1);
    return Balloon{text, soundToPlay()};
}

std::optional<QString> CheckPass::checkMailbox(MailboxConnection& connection, const MailboxEntry& mailbox,
                                               qint64& total) {
    MailboxCheck check{mailbox.name, 0, {}};
    const std::optional<QString> line = countMailbox(connection, mailbox, check);
    report_.mailboxes.append(check);
    total += check.count;
    return line;
}

std::optional<QString> CheckPass::countMailbox(MailboxConnection& connection, const MailboxEntry& mailbox,
                                               MailboxCheck& check) {
    Pop3Client& client = connection.client;
    const QString connectionError = mailbox.name + QStringLiteral(": ") + catalogue_.text(Texts::Mailbox::Error7);
    try {
        connection.configure(mailbox);
        client.connect();
    } catch (const std::exception& error) {
        check.failure = reasonOf(error);
        return connectionError;
    }
    int messages = 0;
    try {
        if (!client.connected()) return std::nullopt;
        messages = client.messageCount();
    } catch (const std::exception& error) {
        check.failure = reasonOf(error);
        return std::nullopt;
    }
    int count = messages;
    try {
        if (settings_.newMessagesOnly()) count = countNewMessages(connection, messages);
    } catch (const std::exception& error) {
        // A count cut short would say less than the server holds.
        check.failure = reasonOf(error);
        return connectionError;
    }
    try {
        if (client.connected()) client.disconnect();
    } catch (const std::exception&) {
        // A failed goodbye changes nothing of what was counted.
    }
    check.count = count;
    return mailbox.name + QStringLiteral(": ") + QString::number(count) + u' ' + catalogue_.text(Texts::Menu::messages);
}

int CheckPass::countNewMessages(MailboxConnection& connection, int messageCount) {
    Pop3Client& client = connection.client;
    int count = 0;
    for (qint64 n = 1; n <= messageCount; ++n) {
        try {
            client.retrieveHeader(int(n), connection.message);
        } catch (const NetworkError&) {
            if (!client.sessionUsable()) throw;
            continue;
        }
        const QDateTime& date = connection.message.date;
        if (date.isValid() && wholeMinutesBetween(date, clock_.now()) < NewMessageMinutes) ++count;
    }
    return count;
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

QString balloonShownText(const QString& text) {
    if (text.size() <= BalloonMaxLength) return text;
    const qsizetype length = text.at(BalloonMaxLength - 1).isHighSurrogate() ? BalloonMaxLength - 1 : BalloonMaxLength;
    return text.left(length);
}
