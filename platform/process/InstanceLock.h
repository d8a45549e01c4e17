#pragma once
// Process-wide names that tell a second start of a program that another holder still runs. A name
// is a lock file in the per-user runtime folder, held by whoever asks for it for as long as the
// asking object lives: the name stays taken while any holder, in this or another process, lives.
// A process that ends in any way gives its names up with its open files.

#include <string>

namespace quillon {

enum class InstanceLockResult {
    kFirst,       // nobody held the name; this holder holds it now
    kTaken,       // another holder (in this or another process) lives; this one holds it too
    kUnavailable, // no lock could be had (bad name, no runtime folder, no file locks)
};

// Holds the name from its construction to its end. Holders of one name in one process share one
// open lock file, closed when the last of them ends, so a command that asks for a name on every
// run neither uses up descriptors nor keeps the name after it.
class CInstanceLock {
public:
    explicit CInstanceLock(const std::string& name);
    ~CInstanceLock();
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    InstanceLockResult GetResult() const { return m_result; }

private:
    // The lock file this holder counts on, empty when it holds nothing.
    std::string m_path;
    InstanceLockResult m_result = InstanceLockResult::kUnavailable;
};

// A name is usable as a file name of its own: not empty, no "/", no "..", no NUL.
bool IsValidInstanceName(const std::string& name);

} // namespace quillon
