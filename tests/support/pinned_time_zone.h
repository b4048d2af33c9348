#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Local time pinned to a POSIX TZ value (such as "XST-2", two hours east of
// UTC without daylight saving) for the life of the object.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* tz) {
        if (const char* previous = std::getenv("TZ")) saved_ = previous;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~PinnedTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> saved_;
};
