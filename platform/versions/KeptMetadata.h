#pragma once
// What the file systems a copy writes to keep of the permission bits and last-write times they are
// given. Not every one keeps them as they are set: exFAT and NTFS read every mode back as 0777,
// FAT through FUSE refuses a change of mode outright, and times are cut to 100 ns (NTFS), a
// second (exFAT, SFTP) or two (FAT). A target whose stored mode and time are the source's as far
// as its file system keeps them needs no change; what each file system keeps is learned from what
// a file of the run's own reads back after a change, so a run changes one file of its own to learn
// it, not every target. No existing file teaches it: one may refuse a change for what it is
// (immutable, another account's) on a disk that keeps every mode and time.

#include <ctime>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace quillon {

// In UnkeptMetadata: the change was taken, but the file system shows a mode of its own (exFAT and
// NTFS through FUSE show every file as 0777).
constexpr int kShownOtherwise = -1;

// What a copy could not give its target: the error number of the refused change of mode and of
// the refused change of times, or kShownOtherwise (0: given, or nothing to change).
struct UnkeptMetadata {
    int mode = 0;
    int time = 0;

    bool Any() const { return mode != 0 || time != 0; }
};

// Whether a change of mode or times was refused for what the file system is (it has no modes, or
// offers no such change), or taken and shown otherwise, so that the file is whole without it.
bool RefusedByFileSystem(int error);

// Gives the open file fd this mode (as ChangeModeOf) and reads back what its file system made of
// it: 0, the error number, or kShownOtherwise.
int ChangeModeShown(int fd, mode_t mode);

// What was learned of the file systems of one destination; asked and taught from several threads.
class CKeptMetadata {
public:
    // Whether a file of device whose stored mode or last-write time is this needs no change to
    // stand for the source's.
    bool SameMode(dev_t device, mode_t stored, mode_t wanted) const;
    bool SameTime(dev_t device, const timespec& stored, const timespec& wanted) const;

    // Whether what the file system of device keeps of modes, or of last-write times, was learned.
    bool ModesLearned(dev_t device) const;
    bool TimesLearned(dev_t device) const;

    // What a change of mode of a file of the run's own on device gave (ChangeModeShown's answer):
    // kept, refused or shown otherwise for what the file system is, or another failure, which
    // teaches nothing.
    void LearnMode(dev_t device, int change);
    // What a file of the run's own on device read back right after it was given a time.
    void LearnTime(dev_t device, const timespec& given, const timespec& stored);
    // The file system of device refused a file of the run's own a change of times for what it is.
    void TimesRefused(dev_t device);

private:
    struct Device {
        dev_t id = 0;
        bool modesLearned = false;
        bool modes = true;  // FALSE: the modes it shows are its own, whatever was set
        bool timesLearned = false;
        bool times = true;  // FALSE: it refuses every change of times
        long long step = 1; // of the last-write times it keeps, in nanoseconds
    };
    Device Find(dev_t device) const;
    Device& Entry(dev_t device);

    mutable std::mutex m_mutex;
    std::vector<Device> m_devices;
};

// Whether a stored time is the given one as a file system keeps it: the same, or cut to one of the
// steps file systems keep times to.
bool KeptToSomeStep(const timespec& stored, const timespec& given);

// A time cut down to a whole number of steps of a file system that keeps times to that step (in
// nanoseconds: a divisor of a second, or a whole number of seconds).
timespec CutToStep(const timespec& time, long long step);

} // namespace quillon
