#include "platform/process/EndSignals.h"

#include <csignal>
#include <iterator>
#include <pthread.h>

namespace quillon {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Which of them CatchEndSignals took over; only the thread that starts and ends the program calls
// the two.
bool g_caught[std::size(kEndSignals)] = {};

} // namespace

void CatchEndSignals(void (*handler)(int))
{
    // Taken over one by one, the first would already show as caught while the others still had
    // their default action: one of those sent then (by whoever saw the first caught) would end
    // the process. Held back meanwhile, it comes once all three are in place.
    sigset_t ends;
    sigemptyset(&ends);
    for (const int signal : kEndSignals)
        sigaddset(&ends, signal);
    sigset_t callers;
    const bool held = pthread_sigmask(SIG_BLOCK, &ends, &callers) == 0;

    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction before {};
        if (kEndSignals[i] == SIGHUP && !g_caught[i] && sigaction(SIGHUP, nullptr, &before) == 0
            && before.sa_handler == SIG_IGN)
            continue;
        g_caught[i] = sigaction(kEndSignals[i], &action, nullptr) == 0 || g_caught[i];
    }
    if (held)
        pthread_sigmask(SIG_SETMASK, &callers, nullptr);
}

void ReleaseEndSignals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
        if (g_caught[i])
            sigaction(kEndSignals[i], &action, nullptr);
        g_caught[i] = false;
    }
}

} // namespace quillon
