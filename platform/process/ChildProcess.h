#pragma once
// Starting other programs (a viewer, a mounter). Every child starts the same way: from an argument
// vector (no shell), standard streams on /dev/null, none of our other descriptors (a lock or a
// database file left open in the child would outlive us), no blocked signals, SIGPIPE and SIGCHLD
// at their defaults, in a process group of its own (a terminal's Ctrl-C meant for us does not reach
// it, and the whole group can be stopped at once).

#include <functional>
#include <string>
#include <vector>

namespace quillon {

// Starts a program found on PATH (arguments[0] is the program) and returns at once; the child is
// collected when it ends, so it never lingers as a zombie. FALSE with a reason in error ("could not
// be prepared", "could not be started: ...") when no child runs.
bool StartQuietly(const std::vector<std::string>& arguments, std::string& error);

// The same, and when the child ends, ended is called on a thread of its own with the child's exit
// status (-1 when a signal ended it). Not called when the status is lost (SIGCHLD ignored).
bool StartQuietly(const std::vector<std::string>& arguments, std::string& error,
    std::function<void(int status)> ended);

// Runs the program and waits for it at most timeLimitMs; then its whole group is killed. TRUE when
// it exited with status 0.
bool RunQuietly(const std::vector<std::string>& arguments, int timeLimitMs, std::string& error);

} // namespace quillon
