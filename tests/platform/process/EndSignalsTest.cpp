#include "platform/process/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_heard = 0;

extern "C" void Hear(int signal)
{
    g_heard = signal;
}

// The handler a signal has now.
void (*HandlerOf(int signal))(int)
{
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

// What the child did, run in a process of its own (its signal settings die with it): 0 when
// every check held, else the number of the first that failed.
int InChild(bool hangupIgnoredAtStart)
{
    const pid_t child = fork();
    if (child == 0) {
        if (hangupIgnoredAtStart)
            signal(SIGHUP, SIG_IGN);
        quillon::CatchEndSignals(Hear);
        for (const int caught : {SIGTERM, SIGINT}) {
            g_heard = 0;
            raise(caught);
            if (g_heard != caught)
                _exit(1);
        }
        g_heard = 0;
        raise(SIGHUP);
        if (g_heard != (hangupIgnoredAtStart ? 0 : SIGHUP))
            _exit(2);
        quillon::ReleaseEndSignals();
        if (HandlerOf(SIGTERM) != SIG_DFL || HandlerOf(SIGINT) != SIG_DFL)
            _exit(3);
        if (HandlerOf(SIGHUP) != (hangupIgnoredAtStart ? SIG_IGN : SIG_DFL))
            _exit(4);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(EndSignals, TheProgramHearsSigtermSigintAndSighupUnlessSighupWasIgnored)
{
    EXPECT_EQ(InChild(false), 0) << "started from a terminal";
    EXPECT_EQ(InChild(true), 0) << "started with nohup";
}
