#pragma once
// Running one side of a bench row: a piece of our code in a forked child (so that the peak resident
// size and processor time wait4 reports are that run's alone) or a program, timed; a failure of
// either is an exception with the reason, so the row can be refused instead of showing a ratio of a
// run that did not work. And the busy loops that load the machine for the loaded rows.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long baseKiB = 0;      // peak resident size before the timed part (our side only)
    long peakKiB = 0;      // peak resident size at the end
    // Our side, in the process that ran it: the processor seconds the process had used when the
    // timed part began and when it ended. Whatever the process spends outside that span (its
    // preparation, the checks after) is taken off the whole process's figure that wait4 gives, so
    // that work the run leaves to threads still busy after it returns is counted all the same.
    double cpuAtStart = 0;
    double cpuAtEnd = 0;
};

// The processor seconds this process has used so far, its threads included.
double OwnCpuSeconds();

// The timed part of a child's work: times the call and notes the peak resident size before it.
Measured TimeIt(const std::function<void()>& work);

// Runs the work in a forked child, which does its untimed preparation itself and returns what
// TimeIt measured; the peak resident size and the processor seconds come from the child's end (the
// whole child's user and system time from wait4, less what it spent before and after the timed
// part). An exception in the child comes back as one here, with its text.
Measured InChild(const std::function<Measured()> & work);

// The processor seconds a process spent outside its timed part, from the figures TimeIt took and the
// process's total now, at its end.
double UntimedCpuSeconds(const Measured& measured);

// Runs the command to its end with the environment given (the process's own when empty); its
// standard output (and error, when both) goes to outputFd when one is given. Throws when it cannot
// start, or ends with a failure. With a limit, a command still running after limitSeconds has
// stalled: it is killed, and that is its failure.
void Spawn(const std::vector<std::string>& command, int outputFd, bool withErrors,
    const std::vector<std::string>& environment, Measured* measured, double limitSeconds = 0);

// The wall-clock and processor seconds of one run of the command; throws when it fails or, with a
// limit, stalls.
Measured RunCommand(const std::vector<std::string>& command, double limitSeconds = 0);

// What the command writes to its standard output (with its errors when asked); throws when it
// fails, with the last line it wrote.
std::string Capture(const std::vector<std::string>& command, bool withErrors = false,
    const std::vector<std::string>& environment = {}, Measured* measured = nullptr,
    double limitSeconds = 0);

// The variables that put a program's home, settings, data and runtime folders below home,
// emptied first, as a user of its own would have them.
std::vector<std::string> HomeVariables(const std::filesystem::path& home);
// Makes the home anew and sets those variables in this process (a child's).
void UseHome(const std::filesystem::path& home);

// Processes that spin on a core each at the normal priority, as the programs of a user who works
// while the backup runs, from construction until destruction. Each is killed at the latest when
// the bench ends (by any means) or when limitSeconds have passed, so none outlives a failed row.
class BusyLoops {
public:
    BusyLoops(int count, unsigned limitSeconds);
    ~BusyLoops();
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    void Stop();

    std::vector<pid_t> m_children;
};
