#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

// Runs `work` in batches until about `seconds` have passed and returns the
// median time of one call, in nanoseconds.
inline double medianNanoseconds(const std::function<void()> &work, double seconds = 0.5, int batch = 100)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> samples;
    const auto end = clock::now() + std::chrono::duration<double>(seconds);
    while (clock::now() < end || samples.size() < 5) {
        const auto start = clock::now();
        for (int i = 0; i < batch; ++i)
            work();
        samples.push_back(std::chrono::duration<double, std::nano>(clock::now() - start).count() / batch);
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return samples[samples.size() / 2];
}

inline void printFigure(const char *name, double value, const char *unit)
{
    std::printf("%-58s %12.3f %s\n", name, value, unit);
}
