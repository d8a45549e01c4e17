#include "platform/process/EndSignals.h"

#include <csignal>
#include <iterator>

namespace quillon {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Which of them CatchEndSignals took over; only the thread that starts and ends the program calls
// the two.
bool g_caught[std::size(kEndSignals)] = {};

} // namespace

void CatchEndSignals(void (*handler)(int))
{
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
