/*
 * Runs and measures work for the bench: code timed in this process, code timed in a forked child,
 * and spawned commands, plus helpers that set up a private home and start CPU-loading busy loops.
 * TimeIt records wall time, CPU time and the peak resident size before the work. InChild runs work
 * that returns a Measured in a fork and merges the child's reported numbers with its rusage. Spawn
 * starts a command and waits for it, optionally under a time limit. Capture wraps Spawn with a
 * pipe and returns the output, and RunCommand uses Capture and drops the output. BusyLoops forks
 * spinning children and kills them in Stop.
 */
#include "BenchProcess.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// ru_maxrss is the peak resident size so far, in KiB on Linux, and never decreases, so baseKiB is
// the peak before the work, not the current use.
long OwnPeakKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string LastLine(const std::string& text)
{
    size_t end = text.find_last_not_of("\r\n");
    if (end == std::string::npos)
        return std::string();
    const size_t start = text.rfind('\n', end);
    // Returns the last non-empty line without its line ending, skipping trailing blank lines:
    // "a\nb\r\n\n" gives end at 'b' and start just after the first newline, so "b"; text made only
    // of line endings gives empty.
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

} // namespace

double OwnCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

Measured TimeIt(const std::function<void()>& work)
{
    Measured measured;
    measured.baseKiB = OwnPeakKiB();
    measured.cpuAtStart = OwnCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.cpuAtEnd = OwnCpuSeconds();
    measured.cpuSeconds = measured.cpuAtEnd - measured.cpuAtStart;
    return measured;
}

double UntimedCpuSeconds(const Measured& measured)
{
    // CPU time spent outside the timed work, before it began plus after it ended; InChild
    // subtracts this from the child's rusage total. For example, cpuAtStart 0.2, cpuAtEnd 1.5 and
    // now 1.6 give 0.3.
    return measured.cpuAtStart + (OwnCpuSeconds() - measured.cpuAtEnd);
}

Measured InChild(const std::function<Measured()>& work)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Flushing stdio before fork keeps buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string answer;
        int code = 0;
        try {
            const Measured m = work();
            char text[128];
            // Sends wall seconds, untimed CPU seconds and base KiB as text; the parent parses the
            // same three fields with sscanf.
            std::snprintf(text, sizeof text, "%.9f %.9f %ld", m.seconds, UntimedCpuSeconds(m), m.baseKiB);
            answer = text;
        } catch (const std::exception& error) {
            answer = error.what();
            // Exit code 3 marks the answer as an exception message; a failed write exits with 1
            // instead, and _exit skips the stdio flushes and atexit handlers inherited from the
            // parent.
            code = 3;
        }
        const bool sent = ::write(pipeFds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? code : 1);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    // wait4 reaps the child and returns its rusage, whose ru_maxrss becomes peakKiB.
    if (::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("lost the child");
    if (WIFSIGNALED(status))
        throw std::runtime_error(std::string("ended by signal ") + strsignal(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(answer.empty() ? "failed with status " + std::to_string(WEXITSTATUS(status)) : answer);
    Measured measured;
    double untimedCpu = 0;
    if (std::sscanf(answer.c_str(), "%lf %lf %ld", &measured.seconds, &untimedCpu, &measured.baseKiB) != 3)
        throw std::runtime_error("no measurement: " + answer);
    // Clamped at zero so that rounding between the two readings cannot give a negative CPU time.
    measured.cpuSeconds = std::max(0.0, Seconds(usage.ru_utime) + Seconds(usage.ru_stime) - untimedCpu);
    measured.peakKiB = usage.ru_maxrss;
    return measured;
}

void Spawn(const std::vector<std::string>& command, int outputFd, bool withErrors,
    const std::vector<std::string>& environment, Measured* measured, double limitSeconds)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        throw std::runtime_error("posix_spawn_file_actions_init failed");
    if (outputFd >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        if (withErrors)
            ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    // posix_spawnp searches PATH for command[0]; an empty environment makes the child inherit this
    // process's environ, and otherwise it gets exactly the given variables.
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(),
        environment.empty() ? environ : envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + command[0] + ": " + std::strerror(spawned));
    // The wait for its end stays the one that times it; a watch beside it kills a command that
    // outlives its limit.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    // Set only by the watch while it holds the lock, and read only after the watch is joined.
    bool stalled = false;
    std::thread watch;
    if (limitSeconds > 0)
        watch = std::thread([&] {
            std::unique_lock<std::mutex> held(lock);
            // The predicate covers spurious wakeups and a notify that arrives before the wait
            // begins.
            if (!ended.wait_for(held, std::chrono::duration<double>(limitSeconds), [&] { return done; })) {
                stalled = true;
                ::kill(child, SIGKILL);
            }
        });
    // The child is left unreaped until the watch is over, so its kill can reach no other process.
    siginfo_t info {};
    int waitedFor;
    do
        waitedFor = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
    while (waitedFor != 0 && errno == EINTR);
    // The end time is taken before the watch is joined, so the join is not counted in the measured
    // seconds.
    const auto end = std::chrono::steady_clock::now();
    if (watch.joinable()) {
        {
            const std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        ended.notify_one();
        watch.join();
    }
    int status = 0;
    rusage usage {};
    // The real reap, which also yields rusage for CPU and peak memory; a failed waitid throws here
    // too.
    if (waitedFor != 0 || ::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("lost " + command[0]);
    // A stalled command throws even though it was reaped, and measured is left unset in that case.
    if (stalled) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", limitSeconds);
        throw std::runtime_error(command[0] + " stalled: it had not ended after " + limit + " s and was stopped");
    }
    // Filled before the status checks, so a command that fails still has its time recorded.
    if (measured) {
        measured->seconds = std::chrono::duration<double>(end - start).count();
        measured->cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        measured->peakKiB = usage.ru_maxrss;
    }
    if (WIFSIGNALED(status))
        throw std::runtime_error(command[0] + " ended by signal " + strsignal(WTERMSIG(status)));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(command[0] + " failed with status " + std::to_string(WEXITSTATUS(status)));
}

Measured RunCommand(const std::vector<std::string>& command, double limitSeconds)
{
    // Its errors come back in the refusal, not on the bench's console.
    Measured measured;
    // withErrors puts standard error on the same pipe, so a failure message can quote the
    // command's last line.
    Capture(command, true, {}, &measured, limitSeconds);
    return measured;
}

std::string Capture(const std::vector<std::string>& command, bool withErrors,
    const std::vector<std::string>& environment, Measured* measured, double limitSeconds)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string output;
    // The reader runs while the command writes, so a long listing cannot fill the pipe.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(got));
    });
    std::string failure;
    try {
        Spawn(command, pipeFds[1], withErrors, environment, measured, limitSeconds);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    ::close(pipeFds[1]);
    // Closing the write end first lets the reader see end of file once the child's copy has
    // closed; the join comes before any throw, so the thread is always joined.
    reader.join();
    ::close(pipeFds[0]);
    if (!failure.empty()) {
        const std::string last = LastLine(output);
        // For example, "curl failed with status 7" joined with the command's last line, such as a
        // curl error message.
        throw std::runtime_error(last.empty() ? failure : failure + ": " + last);
    }
    return output;
}

std::vector<std::string> HomeVariables(const fs::path& home)
{
    return {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(), "XDG_RUNTIME_DIR=" + (home / "run").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string()};
}

void UseHome(const fs::path& home)
{
    // The home is emptied on each call, so nothing from an earlier use remains.
    fs::remove_all(home);
    fs::create_directories(home / "run");
    // The runtime folder is made owner-only, replacing any other permission bits.
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const std::string& variable : HomeVariables(home)) {
        const size_t equals = variable.find('=');
        ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

BusyLoops::BusyLoops(int count, unsigned limitSeconds)
{
    const pid_t parent = ::getpid();
    std::fflush(nullptr);
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child < 0) {
            const int error = errno;
            // Kills and reaps the children already started, so a partial set is not left spinning.
            Stop();
            throw std::runtime_error(std::string("cannot start a busy loop: ") + std::strerror(error));
        }
        if (child == 0) {
            // Killed with the bench, however it ends; and by its own alarm should the bench hang.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal is set only while the parent lives; if the parent has already
            // ended, getppid differs and the child leaves at once.
            if (::getppid() != parent)
                ::_exit(0);
            ::alarm(limitSeconds);
            // volatile keeps the compiler from removing the empty loop.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        m_children.push_back(child);
    }
}

BusyLoops::~BusyLoops()
{
    Stop();
}

void BusyLoops::Stop()
{
    for (const pid_t child : m_children)
        ::kill(child, SIGKILL);
    for (const pid_t child : m_children)
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    m_children.clear();
}
