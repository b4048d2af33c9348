// pendrake --check [--json]: one manual check pass without a window; prints
// the balloon's lines, or each mailbox's numbers as JSON.
#include "app/balloon_text.h"
#include "app/check_pass.h"
#include "app/command_modes.h"
#include "app/startup.h"
#include "settings/catalogue_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace {

QJsonValue numberOrNull(const std::optional<int>& number) { return number ? QJsonValue(*number) : QJsonValue(); }
QJsonValue textOrNull(const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); }

QJsonObject mailboxJson(const MailboxCheck& mailbox) {
    return {{"mailbox", mailbox.name},
            {"count", numberOrNull(mailbox.messages)},
            {"new", numberOrNull(mailbox.newMessages)},
            {"error", textOrNull(mailbox.failure)},
            {"note", textOrNull(mailbox.note)}};
}

// The balloon's lines on stdout; on stderr why each failed mailbox failed and each note.
void printLines(const QList<MailboxCheck>& mailboxes, const LanguageCatalogue& catalogue) {
    const QString text = balloonText(mailboxes, catalogue);
    if (!text.isEmpty()) QTextStream(stdout) << QString(text).replace(u'\r', u'\n') << '\n';
    QTextStream errors(stderr);
    for (const MailboxCheck& mailbox : mailboxes)
        for (const QString& said : {mailbox.failure, mailbox.note})
            if (!said.isEmpty()) errors << "Pendrake: " << mailbox.name << ": " << said << '\n';
}

void printJson(const QList<MailboxCheck>& mailboxes) {
    QJsonArray array;
    for (const MailboxCheck& mailbox : mailboxes) array.append(mailboxJson(mailbox));
    QTextStream(stdout) << QJsonDocument(QJsonObject{{"mailboxes", array}}).toJson();
}

}  // namespace

int runCheckCommand(const CommandLine& line) {
    const auto settings = openSettingsStoreToRead(line.dataDir);
    LanguageCatalogue catalogue;
    catalogue.load(settings->programFolder(), settings->languageIndex());
    const SystemClock clock;
    PlatformInternetConnection internet;
    CheckState state = CheckState::atStartUp(*settings, clock);
    CheckPass pass(*settings, catalogue, clock, internet);
    // What is new stays what the tray program has not announced yet.
    pass.remembersSeen = false;
    bool reachedServers = false;
    pass.started = [&reachedServers] { reachedServers = true; };
    pass.run(state, CheckKind::Manual);

    CheckReport report = pass.lastReport();
    // Without a network, and no server on this machine, none was asked.
    for (const QString& name : reachedServers ? QStringList() : state.mailboxList) {
        MailboxCheck notAsked;
        notAsked.name = name;
        notAsked.failure = catalogue.text(Texts::Reader::Error5);
        report.mailboxes.append(notAsked);
    }
    if (line.json) printJson(report.mailboxes);
    else printLines(report.mailboxes, catalogue);
    return report.anyFailed() ? 1 : 0;
}
