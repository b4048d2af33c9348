/*
 * Keeps one Seen.ini section per mailbox through IniFile. replace writes the mailbox's origin
 * entries followed by numbered ids, and ids reads them back only while that origin still matches
 * the mailbox.
 */
#include "settings/seen_id_store.h"

namespace {

// Where a list was taken: a list of another server or login says nothing about this one.
QList<IniEntry> originOf(const MailboxEntry& mailbox) {
    using namespace SeenIdKeys;
    return {{PopServer, mailbox.popServer}, {Port, QString::number(mailbox.port)}, {Login, mailbox.login}};
}

}  // namespace

SeenIdStore::SeenIdStore(const QString& dataFolder) : file_(dataFolder + SettingsFiles::SeenIds) {}

std::optional<QSet<QString>> SeenIdStore::ids(const MailboxEntry& mailbox) const {
    const QList<IniEntry> entries = file_.sectionEntries(mailbox.name);
    const QList<IniEntry> origin = originOf(mailbox);
    // The first three entries must match exactly, keys and values. A section with fewer entries,
    // or a stored port of 995 while the mailbox now says 110, yields no list.
    if (entries.mid(0, origin.size()) != origin) return std::nullopt;
    QSet<QString> ids;
    for (const IniEntry& entry : entries.mid(origin.size()))
        if (entry.key.startsWith(SeenIdKeys::IdPrefix, Qt::CaseInsensitive)) ids.insert(entry.value);
    return ids;
}

void SeenIdStore::replace(const MailboxEntry& mailbox, const QStringList& ids) {
    QList<IniEntry> entries = originOf(mailbox);
    entries.reserve(entries.size() + ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) entries.append({SeenIdKeys::IdPrefix + QString::number(i + 1), ids[i]});
    file_.replaceSection(mailbox.name, entries);
}

void SeenIdStore::keepOnly(const QStringList& mailboxes) {
    // Each stale section is erased with its own write.
    for (const QString& section : file_.sections())
        if (!mailboxes.contains(section, Qt::CaseInsensitive)) file_.eraseSection(section);
}
