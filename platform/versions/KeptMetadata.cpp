/*
 * Keeps, for each device, what its file system does with the permission bits and last-write times
 * a copy sets. CutToStep rounds a time down to a time step, and KeptToSomeStep uses it to compare
 * a stored time with a given one. CKeptMetadata holds one Device entry per device in a vector
 * guarded by m_mutex. LearnMode, LearnTime and TimesRefused teach an entry; SameMode and SameTime
 * read it. A device never taught counts as keeping every mode and time exactly (step 1).
 */
#include "platform/versions/KeptMetadata.h"

#include "platform/files/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace quillon {
namespace {

// Nanoseconds in one second.
constexpr long long kSecond = 1'000'000'000;
// The steps a file system's times are looked for in, finest first: NTFS keeps 100 ns, exFAT and
// SFTP a second, FAT two.
constexpr long long kSteps[] = {10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, kSecond,
    2 * kSecond};

bool Equal(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool RefusedByFileSystem(int error)
{
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM || error == kShownOtherwise;
}

int ChangeModeShown(int fd, mode_t mode)
{
    if (const int error = ChangeModeOf(fd, mode))
        return error;
    struct stat shown {};
    // The change was taken, but the bits read back differ, so kShownOtherwise is returned; a
    // failed fstat gives 0.
    return ::fstat(fd, &shown) == 0 && (shown.st_mode & 07777) != (mode & 07777) ? kShownOtherwise : 0;
}

timespec CutToStep(const timespec& time, long long step)
{
    // A step of 1 or less, or a tv_nsec outside 0 to one second, leaves the time as it is.
    if (step <= 1 || time.tv_nsec < 0 || time.tv_nsec >= kSecond)
        return time;
    // Example: tv_nsec 123'456'789 with step 1'000'000 gives 123'000'000.
    if (step < kSecond)
        return {time.tv_sec, static_cast<long>(time.tv_nsec - time.tv_nsec % step)};
    // Whole seconds, rounded down also before 1970.
    const long long seconds = step / kSecond;
    // Example: tv_sec -3 with a 2 s step gives rest -1, raised to 1, so the result is -4, not -2.
    long long rest = static_cast<long long>(time.tv_sec) % seconds;
    if (rest < 0)
        rest += seconds;
    return {static_cast<time_t>(time.tv_sec - rest), 0};
}

bool KeptToSomeStep(const timespec& stored, const timespec& given)
{
    if (Equal(stored, given))
        return true;
    for (const long long step : kSteps) {
        if (Equal(stored, CutToStep(given, step)))
            return true;
    }
    return false;
}

// Returns a copy taken under the lock; an unknown device gets default values and is not added.
CKeptMetadata::Device CKeptMetadata::Find(dev_t device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Device& known : m_devices) {
        if (known.id == device)
            return known;
    }
    Device fresh;
    fresh.id = device;
    return fresh;
}

// The caller must hold m_mutex. push_back may reallocate, so the returned reference is valid only
// until the next Entry.
CKeptMetadata::Device& CKeptMetadata::Entry(dev_t device)
{
    for (Device& known : m_devices) {
        if (known.id == device)
            return known;
    }
    m_devices.push_back(Device{device});
    return m_devices.back();
}

bool CKeptMetadata::SameMode(dev_t device, mode_t stored, mode_t wanted) const
{
    // Only the 07777 bits are compared. On a device that shows its own modes, any stored mode
    // counts as the same.
    return (stored & 07777) == (wanted & 07777) || !Find(device).modes;
}

bool CKeptMetadata::SameTime(dev_t device, const timespec& stored, const timespec& wanted) const
{
    if (Equal(stored, wanted))
        return true;
    const Device known = Find(device);
    // Where times are refused, any stored time counts. Otherwise the stored time must equal the
    // wanted one cut to the learned step.
    return !known.times || (known.step > 1 && Equal(stored, CutToStep(wanted, known.step)));
}

bool CKeptMetadata::ModesLearned(dev_t device) const
{
    return Find(device).modesLearned;
}

bool CKeptMetadata::TimesLearned(dev_t device) const
{
    return Find(device).timesLearned;
}

void CKeptMetadata::LearnMode(dev_t device, int change)
{
    // Any other failure teaches nothing, so it returns before taking the lock.
    if (change != 0 && !RefusedByFileSystem(change))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& entry = Entry(device);
    entry.modesLearned = true;
    // Once false, modes stays false.
    entry.modes = entry.modes && change == 0;
}

void CKeptMetadata::TimesRefused(dev_t device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& entry = Entry(device);
    entry.timesLearned = true;
    entry.times = false;
}

void CKeptMetadata::LearnTime(dev_t device, const timespec& given, const timespec& stored)
{
    long long kept = 1;
    if (!Equal(stored, given)) {
        // Steps run finest first, so this finds the finest step that matches.
        const auto found = std::find_if(std::begin(kSteps), std::end(kSteps),
            [&](long long step) { return Equal(stored, CutToStep(given, step)); });
        // A time the file system stores otherwise than cut to a step (one outside the range it
        // keeps) teaches nothing: the next file's time may.
        if (found == std::end(kSteps))
            return;
        kept = *found;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Device& entry = Entry(device);
    entry.timesLearned = true;
    // The coarsest step seen wins: learning 1 s and then 2 s keeps 2 s.
    entry.step = std::max(entry.step, kept);
}

} // namespace quillon
