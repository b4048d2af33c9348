#pragma once

#include <gtest/gtest.h>

#include "support/pinned_time_zone.h"
#include "support/temp_data_dir.h"
#include "reader/reader_pass.h"

// The reader's passes with one mailbox, Home (login anna, password secret),
// on a loopback port; the time stands still at 09:00 UTC and the log is kept.
class ReaderFixture : public ::testing::Test {
protected:
    void pointAt(quint16 port) {
        IniFile& mailboxes = settings.mailboxes();
        mailboxes.writeString("Home", MailboxKeys::PopServer, "127.0.0.1");
        mailboxes.writeInteger("Home", MailboxKeys::Port, port);
        mailboxes.writeString("Home", MailboxKeys::Login, "anna");
        mailboxes.writeString("Home", MailboxKeys::Password, "secret");
    }

    PinnedTimeZone utc{"UTC0"};
    TempDataDir dir;
    SettingsStore settings{dir.path(), dir.path()};
    const LanguageCatalogue catalogue;
    const QDateTime now{QDate(2026, 3, 14), QTime(9, 0)};
    ReaderState state;
    QStringList log;
    ReaderContext context{
        settings, catalogue, [this] { return now; }, state, [this](const QString& line) { log << line; }, {}};
};
