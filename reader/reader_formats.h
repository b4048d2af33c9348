#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// How the reader writes sizes, dates and times: sizes in whole kilobytes,
// dates and times in the user's own formats.

// x rounded to the nearest whole number, halves to the even neighbour.
qint64 roundHalfEven(double x);

// R(bytes / 1024) followed by " KB".
QString sizeText(qint64 bytes);

// The locale's long time format with its time zone left out: the log and the
// list show local wall-clock times, and a zone name would only crowd them.
QString longTimeFormat(const QLocale& locale);

// A time in the user's long time format, a date in the user's short date format.
QString timeText(const QDateTime& dateTime, const QLocale& locale = QLocale());
QString dateText(const QDateTime& dateTime, const QLocale& locale = QLocale());
