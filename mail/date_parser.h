#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The date-time of a message without a usable Date header: 30 December 1899, 00:00.
QDateTime emptyDate();

// Whole minutes between two instants, whichever comes first: a clock set back
// counts as time passed, and a date in the future is as near as the same date past.
inline qint64 wholeMinutesBetween(const QDateTime& a, const QDateTime& b) { return qAbs(a.msecsTo(b)) / 60000; }

// A Date header value as local date-time: the date as written, moved from
// its zone to the local offset in effect now; the empty date when unreadable.
// Throws NetworkError when the local offset cannot be had.
QDateTime mailDateToLocal(const QString& value);

struct ParsedMailDate {
    QDateTime dateTime;  // as written, no zone applied (UTC-based clock arithmetic)
    QString rest;        // the text after the time: the zone and whatever follows
};
// The RFC 5322 / 822, asctime and ISO 8601 forms; nothing when the text is none of them.
std::optional<ParsedMailDate> parseMailDate(const QString& text);

// Minutes east of UTC named by the start of `rest`; 0 when unreadable.
int parseZoneOffset(const QString& rest);

// Minutes of local time ahead of UTC now. Throws NetworkError when unknown.
int localUtcOffset();
