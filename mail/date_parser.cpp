/*
 * Parses the date forms found in mail headers into a QDateTime that holds the written fields
 * tagged as UTC, plus the unparsed rest of the text, usually the zone. parseMailDate trims the
 * text, tries the ISO 8601 form first, and falls back to the RFC 5322/822 and asctime forms.
 * parseZoneOffset reads the rest as a numeric offset or as a zone name from Zones. mailDateToLocal
 * subtracts that offset, adds the system's current one, and gives emptyDate() for any text that
 * does not parse.
 */
#include "mail/date_parser.h"

#include "mail/mail_error.h"
#include "mail/text_rules.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>

namespace {

// Compared, without case, against the first three characters of the date only, so "Tuesday" also
// counts as a weekday.
constexpr std::array<const char*, 7> WeekdayNames = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

// Month names in several languages, one row per spelling; a name gives its column's month.
constexpr const char16_t* MonthNames[8][12] = {
    {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN", u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"},
    {u"", u"", u"", u"", u"", u"JUNE", u"JULY", u"", u"SEPT", u"", u"", u""},
    {u"", u"", u"MRZ", u"", u"MAI", u"", u"", u"", u"", u"OKT", u"", u"DEZ"},
    {u"ENO", u"FBRO", u"MZO", u"AB", u"", u"", u"", u"AGTO", u"SBRE", u"OBRE", u"NBRE", u"DBRE"},
    {u"", u"", u"MRT", u"", u"MEI", u"", u"", u"", u"", u"OKT", u"", u""},
    {u"JANV", u"F\u00C9V", u"MARS", u"AVR", u"MAI", u"JUIN", u"JUIL", u"AO\u00DB", u"SEPT", u"", u"", u"D\u00C9C"},
    {u"", u"F\u00C9VR", u"", u"", u"", u"", u"JUI", u"AO\u00DBT", u"", u"", u"", u""},
    {u"", u"", u"", u"", u"MAJ", u"", u"", u"AVG", u"", u"", u"", u""},
};

struct ZoneName {
    const char* name;
    const char* offset;
};

// Searched in order, first match wins: a name listed twice (WST) gives its
// first offset. The names that RFC 5322 (section 4.3) defines have its
// offsets, so the US zones are never read as Australian ones.
constexpr ZoneName Zones[] = {
    {"A", "+0100"},     {"ACDT", "+1030"}, {"ACST", "+0930"}, {"ADT", "-0300"},  {"AEDT", "+1100"}, {"AEST", "+1000"},
    {"AKDT", "-0800"},  {"AKST", "-0900"}, {"AST", "-0400"},  {"AWDT", "+0900"}, {"AWST", "+0800"}, {"B", "+0200"},
    {"BST", "+0100"},   {"C", "+0300"},    {"CDT", "-0500"},  {"CEDT", "+0200"}, {"CEST", "+0200"}, {"CET", "+0100"},
    {"CST", "-0600"},   {"CXT", "+0700"},  {"D", "+0400"},    {"E", "+0500"},    {"EDT", "-0400"},  {"EEDT", "+0300"},
    {"EEST", "+0300"},  {"EET", "+0200"},  {"EST", "-0500"},  {"F", "+0600"},    {"G", "+0700"},    {"GMT", "+0000"},
    {"H", "+0800"},     {"HAA", "-0300"},  {"HAC", "-0500"},  {"HADT", "-0900"}, {"HAE", "-0400"},  {"HAP", "-0700"},
    {"HAR", "-0600"},   {"HAST", "-1000"}, {"HAT", "-0230"},  {"HAY", "-0800"},  {"HNA", "-0400"},  {"HNC", "-0600"},
    {"HNE", "-0500"},   {"HNP", "-0800"},  {"HNR", "-0700"},  {"HNT", "-0330"},  {"HNY", "-0900"},  {"I", "+0900"},
    {"IST", "+0100"},   {"K", "+1000"},    {"L", "+1100"},    {"M", "+1200"},    {"MDT", "-0600"},  {"MEHSZ", "+0300"},
    {"MESZ", "+0200"},  {"MEZ", "+0100"},  {"MSD", "+0400"},  {"MSK", "+0300"},  {"MST", "-0700"},  {"N", "-0100"},
    {"NDT", "-0230"},   {"NFT", "+1130"},  {"NST", "-0330"},  {"O", "-0200"},    {"P", "-0300"},    {"PDT", "-0700"},
    {"PST", "-0800"},   {"Q", "-0400"},    {"R", "-0500"},    {"S", "-0600"},    {"T", "-0700"},    {"U", "-0800"},
    {"UT", "+0000"},    {"UTC", "+0000"},  {"V", "-0900"},    {"W", "-1000"},    {"WDT", "+0900"},  {"WEDT", "+0100"},
    {"WEST", "+0100"},  {"WET", "+0000"},  {"WST", "+0900"},  {"WST", "+0800"},  {"X", "-1100"},    {"Y", "-1200"},
    {"Z", "+0000"},
};

// Only ASCII 0 to 9 count.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Empty text fails, so a part that is missing from the ISO form rejects it.
bool allDigits(QStringView text) { return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit); }

// An integer as written: optional sign, then decimal digits, or hexadecimal
// after "$" or "0x"; surrounding whitespace ignored. Nothing for anything else.
std::optional<int> readInteger(const QString& token) {
    const QString text = trim(token);
    qsizetype i = 0;
    // The sign comes before the hex prefix, so "-$10" gives -16 and "$-10" gives nothing.
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix, such as "+" or "0x", has no digits and gives nothing.
    if (i >= text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        // In base 10, any character other than 0 to 9 rejects the whole token, so "12a" gives
        // nothing.
        const int digit = base == 16 ? hexDigitValue(text[i]) : isDigit(text[i]) ? text[i].unicode() - u'0' : -1;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, so "2147483648" gives nothing and the long long never grows
        // far past int.
        if (value > std::numeric_limits<int>::max()) return std::nullopt;
    }
    return int(negative ? -value : value);
}

// The column gives the month, 1 to 12, so "Okt" gives 10 and "MAI" gives 5. Empty cells are
// skipped so they never match, and 0 means no row matched.
int monthNumber(const QString& token) {
    for (const auto& row : MonthNames)
        for (int month = 0; month < 12; ++month)
            if (row[month][0] != u'\0' && sameText(token, QStringView(row[month]))) return month + 1;
    return 0;
}

// The text of `text` up to the first `delimiter` (all of it when there is none);
// `text` loses it and the delimiter.
QString take(QString& text, QChar delimiter) {
    // For example, "10:52:37" with ":" gives "10" and leaves "52:37"; without a delimiter the
    // whole text is taken and `text` becomes empty.
    const qsizetype at = text.indexOf(delimiter);
    const QString token = at < 0 ? text : text.left(at);
    text = at < 0 ? QString() : text.mid(at + 1);
    return token;
}

std::optional<QDateTime> makeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    // Years outside 1 to 9999 are rejected even when QDate would accept them.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return std::nullopt;
    if (!QTime::isValid(hour, minute, second, msec)) return std::nullopt;
    // The written fields are kept as they are, tagged UTC; the zone is applied later by
    // mailDateToLocal.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// toInt of a slice; every caller checks allDigits on the same slice first.
int digits(QStringView text, qsizetype from, qsizetype count) { return text.mid(from, count).toInt(); }

// The ISO 8601 form "yyyy[-MM[-ddTHH:mm[:ss[.zzz]]]]" followed by a zone.
// The outer nullopt means "not this form"; the inner one an invalid date or time.
std::optional<std::optional<ParsedMailDate>> parseIsoDate(const QString& text) {
    const QStringView t(text);
    const qsizetype n = t.size();
    // Fixed positions, shown on "2003-07-01T10:52:37.5+02:00": year 0-3, "-" 4, month 5-6, "-" 7,
    // day 8-9, "T" 10, hour 11-12, ":" 13, minute 14-15.
    if (n < 4 || !allDigits(t.left(4))) return std::nullopt;
    int month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
    qsizetype rest = 4;
    // "2003" alone is accepted with an empty rest, but "20031" is not this form, since at least
    // seven characters must follow once a fifth is present.
    if (n >= 5) {
        if (n < 7 || t[4] != u'-' || !allDigits(t.mid(5, 2))) return std::nullopt;
        month = digits(t, 5, 2);
        rest = 7;
    }
    if (n >= 8) {
        if (n < 10 || t[7] != u'-' || !allDigits(t.mid(8, 2))) return std::nullopt;
        day = digits(t, 8, 2);
        rest = 10;
    }
    if (n >= 11) {
        if (n < 16 || t[10] != u'T' || !allDigits(t.mid(11, 2)) || t[13] != u':' || !allDigits(t.mid(14, 2)))
            return std::nullopt;
        hour = digits(t, 11, 2);
        minute = digits(t, 14, 2);
        if (n <= 16) return std::nullopt;  // a zone designator must follow
        rest = 16;
        if (t[16] == u':') {
            // Seconds must be followed by something, so "…T10:52:37" with nothing after is not
            // this form.
            if (n <= 19 || !allDigits(t.mid(17, 2))) return std::nullopt;
            second = digits(t, 17, 2);
            rest = 19;
            if (t[19] == u'.') {
                qsizetype end = 20;
                while (end < n && isDigit(t[end])) ++end;
                // Fraction digits that run to the end leave no zone, so the text is not this form.
                if (end >= n) return std::nullopt;
                // A whole number of milliseconds (".5" is 5 ms); 1000 stands for any value too large.
                msec = end == 20 ? 1000 : 0;
                // For example, ".5" gives 5 and ".123" gives 123, while ".1234" stops at 1000,
                // which QTime::isValid rejects, so it gives the inner nullopt.
                for (qsizetype i = 20; i < end; ++i) msec = std::min(msec * 10 + (t[i].unicode() - u'0'), 1000);
                rest = end;
            }
        }
    }
    const std::optional<QDateTime> dateTime = makeDateTime(digits(t, 0, 4), month, day, hour, minute, second, msec);
    // The form matched but the date or time did not, as with "2003-02-30". parseMailDate returns
    // this as it is, without trying the general form.
    if (!dateTime) return std::optional<ParsedMailDate>();
    return std::optional<ParsedMailDate>(ParsedMailDate{*dateTime, text.mid(rest)});
}

bool startsWithWeekday(const QString& text) {
    return std::any_of(WeekdayNames.begin(), WeekdayNames.end(),
                       [&](const char* name) { return sameText(QStringView(text).left(3), QLatin1String(name)); });
}

// The RFC 5322 / 822 and asctime forms: [weekday] day month year [time] [zone],
// or month first, with "-" or spaces between the date's parts.
std::optional<ParsedMailDate> parseGeneralDate(QString v) {
    if (startsWithWeekday(v)) {
        // "Tue,1 Jul" gets a space after the comma, so the take below drops "Tue," and nothing
        // more.
        if (v.size() >= 5 && v[3] == u',' && v[4] != u' ') v.insert(4, u' ');
        take(v, u' ');
        v = trimLeft(v);
    }

    const qsizetype dash = v.indexOf(u'-'), space = v.indexOf(u' ');
    // A dash splits the date only when it comes before the first space and is not the first
    // character. So "01-Jul-2003 10:00" splits on "-", while "1 Jul 2003 -0500" splits on spaces.
    const QChar delimiter = dash >= 1 && space >= 0 && dash < space ? u'-' : u' ';
    const auto takePart = [&] {
        const QString part = take(v, delimiter);
        v = trimLeft(v);
        return part;
    };
    int day, month;
    const qsizetype firstPartEnd = v.indexOf(delimiter);
    // Month first, as in asctime's "Jul 3"; a missing or unreadable day becomes 1 in either order.
    if (monthNumber(firstPartEnd < 0 ? v : v.left(firstPartEnd)) != 0) {
        month = monthNumber(takePart());
        day = readInteger(takePart()).value_or(1);
    } else {
        day = readInteger(takePart()).value_or(1);
        month = monthNumber(takePart());
    }

    QString yearToken = take(v, u' ');
    // In asctime form, "Jul 3 10:52:37 2003" gives "10:52:37" here, which does not parse as an
    // integer. So "2003" becomes the year and the time is put back in front of what remains.
    if (!readInteger(yearToken)) {
        // asctime: the time stands before the year.
        const QString time = yearToken;
        yearToken = take(v, u' ');
        v = trimRight(time + u' ' + v);
    }
    v = trimLeft(v);  // so that a doubled space before the time does not lose it
    const std::optional<int> writtenYear = readInteger(yearToken);
    if (!writtenYear) return std::nullopt;
    int year = *writtenYear;
    // Two digits: "49" gives 2049 and "50" gives 1950. Three digits: "103" gives 2003.
    if (yearToken.size() == 2) year += year <= 49 ? 2000 : 1900;
    if (yearToken.size() == 3) year += 1900;
    // The date is checked at midnight before the time is read, so an invalid day fails here
    // whatever time follows.
    if (!makeDateTime(year, month, day, 0, 0, 0, 0)) return std::nullopt;

    bool am = false, pm = false;
    // The search is case-sensitive and covers the whole rest, which is cut at the marker.
    if (const qsizetype at = v.indexOf(u"AM"); at >= 0) {
        v.truncate(at);
        am = true;
    } else if (const qsizetype at = v.indexOf(u"PM"); at >= 0) {
        v.truncate(at);
        pm = true;
    }

    // A "." anywhere in the rest makes it the time separator, as in "10.52.37".
    const QChar separator = v.contains(u'.') ? u'.' : u':';
    int hour = 0, minute = 0, second = 0;
    // Without a separator there is no time; the date stays at midnight and the whole rest goes on
    // as the zone.
    if (v.contains(separator)) {
        QString time = take(v, u' ');
        v = trimLeft(v);
        hour = readInteger(take(time, separator)).value_or(0);
        minute = readInteger(take(time, separator)).value_or(0);
        second = readInteger(time).value_or(0);
        // For example, "12:30 AM" becomes hour 0 and "3:00 PM" becomes hour 15, while "12:00 PM"
        // stays at 12.
        if (am && hour == 12) hour = 0;
        if (pm && hour < 12) hour += 12;
    }
    const std::optional<QDateTime> dateTime = makeDateTime(year, month, day, hour, minute, second, 0);
    if (!dateTime) return std::nullopt;
    // What follows the time, such as "+0200", is returned for parseZoneOffset.
    return ParsedMailDate{*dateTime, trimLeft(v)};
}

}  // namespace

// Returned by mailDateToLocal for a date that does not parse.
QDateTime emptyDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

std::optional<ParsedMailDate> parseMailDate(const QString& text) {
    const QString trimmed = trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    // Only the outer nullopt ("not this form") falls through to the general forms.
    if (const auto iso = parseIsoDate(trimmed)) return *iso;
    return parseGeneralDate(trimmed);
}

int parseZoneOffset(const QString& rest) {
    QString zone = trim(rest);
    // Only the first word counts, so "+0200 (CEST)" reads as "+0200".
    zone = zone.left(zone.indexOf(u' ') < 0 ? zone.size() : zone.indexOf(u' '));
    if (zone.isEmpty()) return 0;
    if (zone[0] != u'+' && zone[0] != u'-') {
        const auto row = std::find_if(std::begin(Zones), std::end(Zones),
                                      [&](const ZoneName& z) { return sameText(zone, QLatin1String(z.name)); });
        // A name not in Zones reads as "-0000", which gives an offset of 0.
        zone = QLatin1String(row == std::end(Zones) ? "-0000" : row->offset);
    }
    // "+01:00" loses its colon, and "+01" below gets "00" added, so both give "+0100".
    if (zone.size() == 6 && zone[3] == u':') zone.remove(3, 1);
    if (zone.size() == 3) zone += u"00";
    if (zone.size() != 5 || !allDigits(QStringView(zone).mid(1))) return 0;
    const int hours = digits(zone, 1, 2), minutes = digits(zone, 3, 2);
    // Out-of-range fields such as "+2500" give 0 rather than an offset.
    if (hours > 23 || minutes > 59) return 0;
    // Minutes east of UTC: "-0330" gives -210, and "CET" (+0100) gives 60.
    return (zone[0] == u'-' ? -1 : 1) * (hours * 60 + minutes);
}

int localUtcOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills tm_gmtoff, the current offset in seconds east of UTC.
    if (now == std::time_t(-1) || !localtime_r(&now, &local))
        throw NetworkError(QStringLiteral("Failed attempting to retrieve time zone information."));
    return int(local.tm_gmtoff / 60);
}

QDateTime mailDateToLocal(const QString& value) {
    const std::optional<ParsedMailDate> parsed = parseMailDate(value);
    if (!parsed) return emptyDate();
    const int offset = localUtcOffset();
    // With a local offset of +60 and a zone of "-0500" (-300), "10:00" becomes "16:00": it moves
    // by 360 minutes.
    const QDateTime local = parsed->dateTime.addSecs(60LL * (offset - parseZoneOffset(parsed->rest)));
    // Fixed at today's offset, so the fields read as written and differences to now are plain arithmetic.
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offset * 60);
}
