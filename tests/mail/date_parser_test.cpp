/*
 * Checks mail date parsing, zone offsets and the move to local time under a fixed local zone. Each
 * fixture holds a PinnedTimeZone member set to "XST-2", so every expected local time is UTC plus
 * two hours. A date written with +0200 keeps its clock time. A date with no zone or an unknown
 * zone reads as UTC and gains two hours. Values that cannot be read give emptyDate(), which
 * formats as 1899-12-30 00:00:00.000.
 */
#include "mail/date_parser.h"

#include "support/pinned_time_zone.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Local time is pinned two hours east of UTC, without daylight saving.
class MailDate : public ::testing::Test {
protected:
    // POSIX TZ offsets count west of UTC as positive, so "-2" means two hours east. With no
    // daylight-saving part, the offset is the same all year.
    PinnedTimeZone zone{"XST-2"};

    // Milliseconds are included in the format so that fraction handling shows, and an unread value
    // shows as the empty date's text.
    static QString local(const char* value) {
        return mailDateToLocal(QString::fromUtf8(value)).toString("yyyy-MM-dd HH:mm:ss.zzz");
    }
};

TEST_F(MailDate, LocalOffsetComesFromTheTimeZone) { EXPECT_EQ(localUtcOffset(), 120); }

// Two-digit years below 50 go to 20xx and 50 and above to 19xx. A three-digit year adds 1900, so
// 118 gives 2018. Four digits are kept as written, so 0018 stays 0018. Across a year end, 23:30 at
// -0100 is 00:30 UTC on January 1, which is 02:30 local.
TEST_F(MailDate, ReadsTheWrittenFormsAndMovesThemToLocalTime) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"Tue, 3 Jul 2018 14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 GMT", "2018-07-03 16:05:00.000"},
        {"3 Jul 2018 14:05 -0700", "2018-07-03 23:05:00.000"},
        {"Tue,3 Jul 2018 14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Tuesday, 3 Jul 2018 14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Tue Jul  3 14:05:00 2018", "2018-07-03 16:05:00.000"},
        {"3-Jul-2018 14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Jul 3 2018 14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Jul 3, 2018 14:05:00 +0200", "2018-07-01 14:05:00.000"},
        {"3 Jul 18", "2018-07-03 02:00:00.000"},
        {"3 Jul 49", "2049-07-03 02:00:00.000"},
        {"3 Jul 50", "1950-07-03 02:00:00.000"},
        {"3 Jul 118", "2018-07-03 02:00:00.000"},
        {"3 Jul 0018", "0018-07-03 02:00:00.000"},
        {"3 Mai 2018 10:00:00 +0200", "2018-05-03 10:00:00.000"},
        {"3 MRT 2018 10:00:00 +0200", "2018-03-03 10:00:00.000"},
        {"3 sept 2018 10:00:00 +0200", "2018-09-03 10:00:00.000"},
        {"3 AVG 2018 10:00:00 +0200", "2018-08-03 10:00:00.000"},
        {"3 F\u00C9V 2018 10:00:00 +0200", "2018-02-03 10:00:00.000"},
        {"99999999999 Jul 2018", "2018-07-01 02:00:00.000"},
        {"Tue, 3 Jul 2018 02:05:00 PM +0200", "2018-07-03 16:05:00.000"},
        {"Tue, 3 Jul 2018 12:30:00 AM", "2018-07-03 02:30:00.000"},
        {"Tue, 3 Jul 2018 12:30:00 PM", "2018-07-03 14:30:00.000"},
        {"Tue, 3 Jul 2018 10:30:00 +0100 (W. Europe Standard Time)", "2018-07-03 01:00:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 EST", "2018-07-03 21:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 cdt", "2018-07-03 21:05:00.000"},
        {"Mon, 6 Jan 2020 15:02:19 EST", "2020-01-06 22:02:19.000"},
        {"Tue, 3 Jul 2018 14:05:00 -0500 (EST)", "2018-07-03 21:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 XYZ", "2018-07-03 16:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +05:30", "2018-07-03 10:35:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +0530", "2018-07-03 10:35:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +05", "2018-07-03 11:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +5", "2018-07-03 16:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +2500", "2018-07-03 16:05:00.000"},
        {"Tue, 3 Jul 2018 14:05:00 +0260", "2018-07-03 16:05:00.000"},
        {"Tue, 3 Jul 2018 14.05.00 +0200", "2018-07-03 14:05:00.000"},
        {"Tue, 3 Jul 2018 14:05 +0200", "2018-07-03 14:05:00.000"},
        {"Tue, 3 Jul 2018  14:05:00 +0200", "2018-07-03 14:05:00.000"},
        {"Sat, 31 Dec 2022 23:30:00 -0100", "2023-01-01 02:30:00.000"},
        {"2018-07-03T14:05:00Z", "2018-07-03 16:05:00.000"},
        {"2018-07-03T14:05+02:00", "2018-07-03 14:05:00.000"},
        {"2018-07-03T14:05:00.5+02:00", "2018-07-03 14:05:00.005"},
        {"2018-07-03T14:05:00.0999+02:00", "2018-07-03 14:05:00.999"},
        {"2018", "2018-01-01 02:00:00.000"},
        {"2018-07", "2018-07-01 02:00:00.000"},
        {"  2018-07-03  ", "2018-07-03 02:00:00.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(local(c.value), c.expected) << c.value;
}

// These fail for different reasons: an ISO form without a zone, an impossible calendar day, second
// 60, hour 24, a negative hour, a month name the parser does not know, no year, and the years 0
// and 10000.
TEST_F(MailDate, UnreadableOrInvalidValuesGiveTheEmptyDate) {
    const char* values[] = {
        "",
        "   ",
        "random words here",
        "2018-07-03T14:05:00.1234+02:00",
        "2018-07-03T14:05:00",
        "2018-07-03T14:05:00.",
        "2018-07-03T14:05:00.+02:00",
        "2018-07-03 14:05:00",
        "2018-02-30T10:00Z",
        "31 Feb 2018",
        "Tue, 3 Jul 2018 23:59:60 +0000",
        "Tue, 3 Jul 2018 24:00:00 +0000",
        "Tue, 3 Jul 2018 -1:00:00 +0000",
        "3 Jly 2018 10:00:00",
        "3 Jul",
        "Tue, 3 Jul 10000 10:00:00",
        "Tue, 3 Jul 0 10:00:00",
        "Tue,",
    };
    for (const char* value : values) EXPECT_EQ(local(value), "1899-12-30 00:00:00.000") << value;
    // Compares the sentinel as a value as well as through its formatted text.
    EXPECT_EQ(mailDateToLocal(""), emptyDate());
}

// The names RFC 5322 (section 4.3) defines take its offsets; of the other
// names in the table, the first row wins.
TEST_F(MailDate, ZoneNamesOfRfc5322TakeItsOffsetsAndUnknownNamesAreZero) {
    // Offsets are in minutes. A name is matched without case, so "est" gives -300. A numeric zone
    // must be well formed: "-05:30" gives -330, but "+05:3", "+05:300", "+01000", "+0x12", "-" and
    // "+-100" give 0. Leading spaces and a trailing comment are allowed, as "  +0100 (CET)" gives
    // 60.
    struct Case {
        const char* zone;
        int minutes;
    } cases[] = {
        {"UT", 0},     {"GMT", 0},      {"EST", -300},  {"EDT", -240},      {"CST", -360},     {"CDT", -300},
        {"MST", -420}, {"MDT", -360},   {"PST", -480},  {"PDT", -420},      {"est", -300},     {"A", 60},
        {"WST", 540},  {"hat", -150},
        {"NFT", 690},  {"Z", 0},        {"UTC", 0},     {"MEHSZ", 180},     {"Y", -720},       {"XYZ", 0},
        {"", 0},       {"-0000", 0},    {"-05:30", -330}, {"+05:3", 0},     {"+05:300", 0},    {"+0x12", 0},
        {"  +0100 (CET)", 60}, {"+01000", 0}, {"-", 0},  {"+-100", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseZoneOffset(c.zone), c.minutes) << c.zone;
}

// The built value drops milliseconds, which can only make the parsed time earlier. So the age is
// at least about 600 s, and the bounds leave slack for a slow run.
TEST_F(MailDate, DifferencesToNowArePlainArithmetic) {
    const QDateTime sent = QDateTime::currentDateTimeUtc().addSecs(-600);
    const QString value = QLocale::c().toString(sent, "ddd, d MMM yyyy HH:mm:ss") + " +0000";
    const qint64 age = mailDateToLocal(value).msecsTo(QDateTime::currentDateTime());
    EXPECT_GE(age, 599000);
    EXPECT_LT(age, 660000);
}

// parseMailDate keeps the clock time as written, without moving it to local time. Everything after
// the time, zone and comment included, goes into rest.
TEST_F(MailDate, ParsedDateKeepsTheTextAfterTheTime) {
    const auto parsed = parseMailDate("Tue, 3 Jul 2018 14:05:00 +0200 (CEST)");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->rest, "+0200 (CEST)");
    EXPECT_EQ(parsed->dateTime.toString("yyyy-MM-dd HH:mm:ss"), "2018-07-03 14:05:00");
    EXPECT_EQ(parseMailDate("2018-07-03T14:05-0500")->rest, "-0500");
}

}  // namespace
