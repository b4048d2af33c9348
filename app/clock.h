#pragma once

#include <QDateTime>
#include <QtGlobal>

// Where "now" comes from, so the schedule and the one-hour rule can be tested at any time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Whole minutes between two instants, whichever comes first: a clock set back
// counts as time passed, and a date in the future is as near as the same date past.
inline qint64 wholeMinutesBetween(const QDateTime& a, const QDateTime& b) {
    return qAbs(a.msecsTo(b)) / 60000;
}
