// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

// Calls per second of parse over one round of about the given duration.
template <typename Parse>
double MeasureRound(Parse parse, double seconds)
{
    using Clock = std::chrono::steady_clock;
    int done = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        for (int i = 0; i < 10; ++i)
            parse();
        done += 10;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return done / elapsed;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
