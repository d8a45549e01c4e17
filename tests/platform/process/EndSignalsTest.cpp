#include "platform/process/EndSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_heard = 0;
// Every signal heard, one bit each.
volatile sig_atomic_t g_heardSet = 0;

extern "C" void Hear(int signal)
{
    g_heard = signal;
    g_heardSet = g_heardSet | (1 << signal);
}

// Set in a child: the moment SIGTERM's handler is in place, the child sends itself SIGINT and
// SIGHUP, as another program does that saw SIGTERM caught and sent the next end signal at once.
std::atomic<bool> g_sendTheOthersAtSigterm {false};

} // namespace

// Every sigaction of this test program comes through here and goes on to the real one.
extern "C" int sigaction(int signal, const struct sigaction* action, struct sigaction* before) noexcept
{
    using Real = int (*)(int, const struct sigaction*, struct sigaction*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "sigaction"));
    const int result = real(signal, action, before);
    if (signal == SIGTERM && action && action->sa_handler == Hear && result == 0 &&
        g_sendTheOthersAtSigterm.exchange(false)) {
        kill(getpid(), SIGINT);
        kill(getpid(), SIGHUP);
    }
    return result;
}

namespace {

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

TEST(EndSignals, AnEndSignalThatComesWhileTheyAreTakenOverIsHeard)
{
    // Whoever sees one of them caught may send any other at once: the three are taken over
    // together, so none can meet its default action (the end of the process) in between.
    const pid_t child = fork();
    if (child == 0) {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
        g_sendTheOthersAtSigterm = true;
        quillon::CatchEndSignals(Hear);
        if (g_sendTheOthersAtSigterm)
            _exit(1);
        if (g_heardSet != ((1 << SIGINT) | (1 << SIGHUP)))
            _exit(2);
        // The mask is the caller's again: what it blocked stays blocked, the rest is let through.
        sigset_t now;
        pthread_sigmask(SIG_BLOCK, nullptr, &now);
        if (!sigismember(&now, SIGUSR1) || sigismember(&now, SIGTERM) ||
            sigismember(&now, SIGINT) || sigismember(&now, SIGHUP))
            _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
