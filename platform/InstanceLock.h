#pragma once
// Process-wide names that tell a second start of a program that the first one still runs. A name
// is a lock file in the per-user runtime folder; whoever asks for it holds it until the process
// ends, so the name stays taken while any process that asked for it lives.

#include <string>

namespace quillon {

enum class InstanceLockResult {
    kFirst,       // nobody held the name; this process holds it now
    kTaken,       // another holder (this or another process) lives; this process holds it too
    kUnavailable, // no lock could be had (bad name, no runtime folder, no file locks)
};

// Takes the name for the rest of the process. Nothing ever gives it back: the lock's file stays
// open until the process ends, also when the caller forgets the result.
InstanceLockResult LockInstanceName(const std::string& name);

// A name is usable as a file name of its own: not empty, no "/", no "..", no NUL.
bool IsValidInstanceName(const std::string& name);

} // namespace quillon
