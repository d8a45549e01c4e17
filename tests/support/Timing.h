#pragma once
// Speed is only ever compared within one run: the median of several rounds of the same work, per
// operation, so that two sizes of a problem can be set against each other on a noisy machine.

#include <algorithm>
#include <chrono>
#include <vector>

template <class F>
double MedianSecondsPerOp(int rounds, int ops, F&& body)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        times.push_back(spent.count() / ops);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
