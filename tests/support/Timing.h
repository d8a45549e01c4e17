#pragma once
// Speed is only ever compared within one run: the same work on two sizes of a problem, each timed
// in the processor time of the thread that does it and taken from the quickest of several rounds,
// so that a busy machine neither counts the time the thread waited for a processor nor makes one
// size look dearer by disturbing only its rounds.

#include <algorithm>
#include <ctime>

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

// QuickestThreadSeconds per operation, for a body that does ops operations each round.
template <class F>
double QuickestThreadSecondsPerOp(int rounds, int ops, F&& body)
{
    return QuickestThreadSeconds(rounds, [] {}, body) / ops;
}
