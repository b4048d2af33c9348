#pragma once

#include "app/clock.h"
#include "app/internet_connection.h"

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 0))) : current(start) {}
    QDateTime now() const override { return current; }
    void advanceSeconds(qint64 seconds) { current = current.addSecs(seconds); }
    QDateTime current;
};

// The connection test's answer, decided by the test; counts how often it was asked,
// which tells a test whether a pass got past its schedule.
class ScriptedInternet final : public InternetConnection {
public:
    bool connected() override {
        ++asked;
        return answer;
    }
    bool answer = false;
    int asked = 0;
};
