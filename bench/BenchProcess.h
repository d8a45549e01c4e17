#pragma once
// Running one side of a bench row: a piece of our code in a forked child (so that the peak resident
// size wait4 reports is that run's alone) or a program, timed; a failure of either is an exception
// with the reason, so the row can be refused instead of showing a ratio of a run that did not work.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long baseKiB = 0;      // peak resident size before the timed part (our side only)
    long peakKiB = 0;      // peak resident size at the end
};

// The processor seconds this process has used so far, its threads included.
double OwnCpuSeconds();

// The timed part of a child's work: times the call and notes the peak resident size before it.
Measured TimeIt(const std::function<void()>& work);

// Runs the work in a forked child, which does its untimed preparation itself and returns what
// TimeIt measured; the peak resident size comes from the child's end. An exception in the child
// comes back as one here, with its text.
Measured InChild(const std::function<Measured()> & work);

// Runs the command to its end with the environment given (the process's own when empty); its
// standard output (and error, when both) goes to outputFd when one is given. Throws when it cannot
// start, or ends with a failure.
void Spawn(const std::vector<std::string>& command, int outputFd, bool withErrors,
    const std::vector<std::string>& environment, Measured* measured);

// The wall-clock and processor seconds of one run of the command; throws when it fails.
Measured RunCommand(const std::vector<std::string>& command);

// What the command writes to its standard output (with its errors when asked); throws when it
// fails, with the last line it wrote.
std::string Capture(const std::vector<std::string>& command, bool withErrors = false,
    const std::vector<std::string>& environment = {}, Measured* measured = nullptr);

// The variables that put a program's home, settings, data and runtime folders below home,
// emptied first, as a user of its own would have them.
std::vector<std::string> HomeVariables(const std::filesystem::path& home);
// Makes the home anew and sets those variables in this process (a child's).
void UseHome(const std::filesystem::path& home);
