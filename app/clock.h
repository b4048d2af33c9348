#pragma once

#include <QDateTime>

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
