/*
 * Checks three formatting helpers of the reader against fixed expected strings: byte counts as
 * whole kilobytes, the long time format of a locale with the zone left out, and the date and time
 * text of one instant in two locales.
 */
#include "reader/reader_formats.h"

#include <gtest/gtest.h>

namespace {

// Bytes are divided by 1024 and halves round to even: 512 is 0.5 and gives 0, 1536 is 1.5 and
// gives 2, 2560 is 2.5 and gives 2, 3584 is 3.5 and gives 4; a negative size shows as 0 KB.
TEST(ReaderFormatsTest, SizesAreWholeKilobytesWithHalvesToEven) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},          {511, "0 KB"},  {512, "0 KB"},  {513, "1 KB"}, {1535, "1 KB"},
        {1536, "2 KB"},       {2560, "2 KB"}, {3584, "4 KB"}, {-1, "0 KB"},  // LIST without a readable size
        {1048576, "1024 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

// Locales whose long time format carries the zone in another place must still lose it.
TEST(ReaderFormatsTest, LongTimeFormatLeavesOutTheZone) {
    const struct {
        const char* locale;
        const char* format;
    } cases[] = {
        {"C", "HH:mm:ss"},     {"en_US", "h:mm:ss AP"},
        {"de_DE", "HH:mm:ss"}, {"zh_CN", "HH:mm:ss"},  // the zone comes first there
        {"fa_IR", "H:mm:ss"},                          // and in brackets here
    };
    for (const auto& c : cases) EXPECT_EQ(longTimeFormat(QLocale(c.locale)), c.format) << c.locale;
}

// One instant is shown in a 12-hour and a 24-hour locale, with two-digit years.
TEST(ReaderFormatsTest, DatesAndTimesInTheLocaleFormats) {
    const QDateTime at(QDate(2026, 3, 7), QTime(14, 5, 31));
    EXPECT_EQ(timeText(at, QLocale("en_US")), "2:05:31 PM");
    EXPECT_EQ(timeText(at, QLocale("de_DE")), "14:05:31");
    EXPECT_EQ(dateText(at, QLocale("en_US")), "3/7/26");
    EXPECT_EQ(dateText(at, QLocale("de_DE")), "07.03.26");
}

}  // namespace
