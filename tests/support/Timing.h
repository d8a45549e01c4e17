#pragma once
// Speed is only ever compared within one run: the median of several rounds of the same work, per
// operation, so that two sizes of a problem can be set against each other on a noisy machine.

#include <algorithm>
#include <chrono>
#include <ctime>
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

// The processor time this thread has used so far, in seconds: other work on a shared machine
// disturbs it far less than the wall clock.
inline double ThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The quickest of several rounds in this thread's processor time; prepare runs before each round
// and is not counted.
template <class Prepare, class Body>
double QuickestThreadSeconds(int rounds, Prepare&& prepare, Body&& body)
{
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const double start = ThreadSeconds();
        body();
        const double spent = ThreadSeconds() - start;
        best = r == 0 ? spent : std::min(best, spent);
    }
    return best;
}
