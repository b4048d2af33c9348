#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// The median milliseconds of `runs` timed runs of `work`, after `warmUps`
// untimed runs that pay for whatever the first run alone would pay for.
inline double medianMs(int runs, const std::function<void()>& work, int warmUps = 1) {
    for (int run = 0; run < warmUps; ++run) work();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
