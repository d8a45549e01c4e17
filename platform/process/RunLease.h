#pragma once
// A claim on one numbered slot of a lease file that lasts exactly as long as its holder: an
// open-file-description lock on the slot's byte. The system drops it when the holder closes the
// file or its process ends in any way (a crash, SIGKILL, a power cut followed by a reboot), so a
// slot that nobody can take is held by a program that still runs, on any process of the machine
// and on any open file of this one.

#include <cstdint>
#include <string>

namespace quillon {

class CRunLease {
public:
    enum class Result {
        kTaken,       // this lease holds the slot now
        kBusy,        // a live holder has it
        kUnavailable, // the lease file cannot be opened or locked: nobody can tell
    };

    CRunLease() = default;
    // Gives the slot back.
    ~CRunLease();
    CRunLease(const CRunLease&) = delete;
    CRunLease& operator=(const CRunLease&) = delete;

    // Takes slot (1 or more) of the lease file at path, made when missing, without waiting. A
    // slot held before is given back first.
    Result Take(const std::string& path, int64_t slot);
    // Gives the slot back; nothing when none is held.
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace quillon
