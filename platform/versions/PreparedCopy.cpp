#include "platform/versions/PreparedCopy.h"

#include "platform/files/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillon {

namespace {

// Bytes of each file compared at a time.
constexpr size_t kCompareBytes = 64 * 1024;

// The traits of a folder, asked once for all the copies that hold it, or now for this one.
FolderTraits TraitsOf(int folderFd, const CCopyFolder* held)
{
    return held ? held->GetTraits() : QueryFolderTraits(folderFd);
}

// Notes, when Prepare returns unprepared, the error number that left it so: the version's own, or
// the last failed system call's.
class FailureNote {
public:
    FailureNote(const CPreparedCopy& copy, const CReplacementFile& version, int& failure)
        : m_copy(copy), m_version(version), m_failure(failure)
    {
        m_failure = 0;
        errno = 0;
    }
    ~FailureNote()
    {
        if (m_copy.GetOutcome() == CPreparedCopy::Outcome::kNotPrepared)
            m_failure = m_version.GetLastError() != 0 ? m_version.GetLastError() : errno;
    }
    FailureNote(const FailureNote&) = delete;
    FailureNote& operator=(const FailureNote&) = delete;

private:
    const CPreparedCopy& m_copy;
    const CReplacementFile& m_version;
    int& m_failure;
};

} // namespace

int CCopyFolder::Get() const
{
    if (!m_path.empty())
        std::call_once(m_openOnce, [this] { m_fd.Reset(::open(m_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)); });
    return m_fd.Get();
}

const FolderTraits& CCopyFolder::GetTraits() const
{
    std::call_once(m_traitsOnce, [this] {
        if (Get() >= 0)
            m_traits = QueryFolderTraits(Get());
    });
    return m_traits;
}

void CPreparedCopy::Prepare(
    const std::string& source, const std::string& name, const std::string& target, int folderFd, int stagingFd)
{
    PrepareIn(source, name, target, -1, folderFd, stagingFd, nullptr, nullptr);
}

void CPreparedCopy::Prepare(const std::string& source, const std::string& name, const std::string& target,
    const CCopyFolder* sourceFolder, const CCopyFolder* targetFolder, const CCopyFolder& staging)
{
    PrepareIn(source, name, target, sourceFolder ? sourceFolder->Get() : -1, targetFolder ? targetFolder->Get() : -1,
        staging.Get(), targetFolder, &staging);
}

void CPreparedCopy::PrepareIn(const std::string& source, const std::string& name, const std::string& target,
    int sourceFolderFd, int folderFd, int stagingFd, const CCopyFolder* folder, const CCopyFolder* staging)
{
    Discard();
    m_pKept = staging ? &staging->GetKept() : &m_ownKept;
    const FailureNote note(*this, m_version, m_failure);
    OpenedFile in;
    FileInfo info;
    if (!OpenPlainFile(source, name, in, info, sourceFolderFd))
        return;
    // The open was non-blocking so that a FIFO could not hold it; on a regular file, which this is,
    // the flag changes nothing.
    const mode_t mode = in.mode & 0777;
    const uint64_t size = info.GetSize();
    const CReplacementFile::Holes holes = in.sparse ? CReplacementFile::Holes::kSome : CReplacementFile::Holes::kNone;
    std::string reason;

    // The target is looked up in its folder, never through a link.
    const size_t slash = target.rfind('/');
    const char* const targetName = target.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    struct stat existing {};
    if (folderFd < 0 || ::fstatat(folderFd, targetName, &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        // A missing folder on the way is made at the commit; a file in a folder's place is the
        // usual copy's to report.
        if (folderFd >= 0 && errno != ENOENT)
            return;
        const int madeIn = folderFd >= 0 ? folderFd : stagingFd;
        // The traits of the folder the version is made in, asked only when one is made there.
        const FolderTraits traits = TraitsOf(madeIn, folderFd >= 0 ? folder : staging);
        bool unsupported = false;
        if (!m_version.OpenUnnamed(madeIn, target, false, unsupported, reason, ExactCreateMode(traits, mode)))
            return;
        m_version.SetPermissions(mode);
        m_version.SetLastWriteTime(in.lastWrite, &in.lastAccess);
        if (!m_version.CopyFrom(in.fd.Get(), reason, holes, size) || !m_version.Complete(reason)) {
            m_version.Discard();
            return;
        }
        // Where its close tells nothing, the placed file is closed by whoever destroys the copy.
        m_version.LeaveCloseAfterPlace(traits);
        m_outcome = Outcome::kNewFile;
        m_sourceInfo = info;
        return;
    }
    if (!S_ISREG(existing.st_mode))
        return;
    if (uint64_t(existing.st_size) == size) {
        CUniqueFd old(::openat(folderFd, targetName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat opened {};
        if (old.IsOpen() && ::fstat(old.Get(), &opened) == 0 && S_ISREG(opened.st_mode)
            && opened.st_ino == existing.st_ino && opened.st_dev == existing.st_dev
            && uint64_t(opened.st_size) == size && SameBytes(in.fd.Get(), old.Get(), size)) {
            m_mode = mode;
            m_lastWrite = in.lastWrite;
            m_lastAccess = in.lastAccess;
            m_device = opened.st_dev;
            m_storedMode = opened.st_mode;
            m_storedTime = opened.st_mtim;
            const bool touchUp = !m_pKept->SameMode(m_device, m_storedMode, mode)
                || !m_pKept->SameTime(m_device, m_storedTime, in.lastWrite);
            // A change in place would show through another link (a file outside the destination):
            // that target gets a new version as any other.
            if (!touchUp || opened.st_nlink == 1) {
                if (touchUp) {
                    m_target = std::move(old);
                    m_targetPath = target;
                    m_folderFd = folderFd;
                }
                m_outcome = Outcome::kSame;
                m_sourceInfo = info;
                return;
            }
        }
        if (::lseek(in.fd.Get(), 0, SEEK_SET) != 0)
            return;
    }
    // Made with no name, in the target's folder: it gets one only inside the commit.
    bool unsupported = false;
    if (!m_version.OpenUnnamed(
            folderFd, target, true, unsupported, reason, ExactCreateMode(TraitsOf(folderFd, folder), mode))
        && !(unsupported && m_version.Open(target, reason, folderFd)))
        return;
    m_version.SetPermissions(mode);
    m_version.SetLastWriteTime(in.lastWrite, &in.lastAccess);
    // The version is flushed here; its folder once for many by the caller.
    m_version.SetDurable(true, false);
    if (!m_version.CopyFrom(in.fd.Get(), reason, holes, size) || !m_version.Complete(reason)) {
        m_version.Discard();
        return;
    }
    m_outcome = Outcome::kReplacement;
    m_sourceInfo = info;
}

bool CPreparedCopy::SameBytes(int sourceFd, int targetFd, uint64_t size)
{
    thread_local std::unique_ptr<char[]> buffer(new char[2 * kCompareBytes]);
    char* const ours = buffer.get();
    char* const theirs = ours + kCompareBytes;
    uint64_t left = size;
    while (left > 0) {
        if (m_pCancel && m_pCancel->load(std::memory_order_relaxed))
            return false;
        const size_t ask = left < kCompareBytes ? size_t(left) : kCompareBytes;
        if (ReadAll(sourceFd, ours, ask) != ssize_t(ask) || ReadAll(targetFd, theirs, ask) != ssize_t(ask))
            return false;
        if (std::memcmp(ours, theirs, ask) != 0)
            return false;
        left -= ask;
    }
    // Both files had this size when they were opened: what a file gains after that is not
    // copied either.
    return true;
}

bool CPreparedCopy::Commit(int folderFd, std::string& reason, bool& retry)
{
    retry = false;
    const Outcome outcome = m_outcome;
    m_outcome = Outcome::kNotPrepared;
    switch (outcome) {
    case Outcome::kNotPrepared:
        retry = true;
        reason = SystemErrorText(EBADF);
        return false;
    case Outcome::kSame:
        if (const int error = TouchUp()) {
            reason = SystemErrorText(error);
            retry = true;
            return false;
        }
        return true;
    case Outcome::kNewFile:
        if (m_version.Place(reason, folderFd)) {
            m_unkept = m_version.GetUnkept();
            return true;
        }
        // Something took the name meanwhile, or the link cannot be made here (no /proc, another
        // file system mounted on the way): the usual copy knows what to do.
        retry = m_version.GetLastError() == EEXIST || m_version.GetLastError() == ENOENT
            || m_version.GetLastError() == EXDEV;
        return false;
    case Outcome::kReplacement:
        if (!m_version.Place(reason, folderFd))
            return false;
        m_unkept = m_version.GetUnkept();
        return true;
    }
    return false;
}

int CPreparedCopy::TouchUp()
{
    const CUniqueFd target(m_target.Release());
    if (!target.IsOpen())
        return 0;
    // The copies committed since this one was prepared may have taught what the file system keeps:
    // a change it would not keep is not made.
    CKeptMetadata& kept = *m_pKept;
    bool setMode = !kept.SameMode(m_device, m_storedMode, m_mode);
    bool setTime = !kept.SameTime(m_device, m_storedTime, m_lastWrite);
    // The target cannot teach it: it may refuse a change for what it is, not for its disk.
    const bool learnMode = setMode && !kept.ModesLearned(m_device);
    const bool learnTime = setTime && !kept.TimesLearned(m_device);
    if (learnMode || learnTime) {
        LearnFromOwnFile(learnMode, learnTime);
        // What the file system refused a file of our own it would refuse the target too.
        setMode = m_unkept.mode == 0 && !kept.SameMode(m_device, m_storedMode, m_mode);
        setTime = m_unkept.time == 0 && !kept.SameTime(m_device, m_storedTime, m_lastWrite);
    }
    if (setMode) {
        if (const int error = ChangeModeOf(target.Get(), m_mode))
            return error;
    }
    if (setTime) {
        const timespec times[2] = {m_lastAccess, m_lastWrite};
        if (const int error = SetTimesOf(target.Get(), times))
            return error;
    }
    return 0;
}

void CPreparedCopy::LearnFromOwnFile(bool mode, bool time)
{
    CReplacementFile own;
    std::string reason;
    struct stat made {};
    if (!own.Open(m_targetPath, reason, m_folderFd) || ::fstat(own.GetFd(), &made) != 0 || made.st_dev != m_device)
        return;
    CKeptMetadata& kept = *m_pKept;
    if (mode) {
        m_unkept.mode = ChangeModeShown(own.GetFd(), m_mode);
        kept.LearnMode(m_device, m_unkept.mode);
    }
    if (time) {
        // Odd seconds and nanoseconds that no step of the file system keeps as they are: what it
        // stores shows its step.
        const timespec given {static_cast<time_t>(m_lastWrite.tv_sec | 1), 999'999'999};
        const timespec times[2] = {given, given};
        struct stat after {};
        m_unkept.time = SetTimesOf(own.GetFd(), times);
        if (m_unkept.time == 0 && ::fstat(own.GetFd(), &after) == 0)
            kept.LearnTime(m_device, given, after.st_mtim);
        else if (RefusedByFileSystem(m_unkept.time))
            kept.TimesRefused(m_device);
    }
    own.Discard();
}

bool CPreparedCopy::RanShort() const
{
    return m_outcome == Outcome::kNotPrepared
        && (m_failure == EMFILE || m_failure == ENFILE || m_failure == ENOSPC || m_failure == EDQUOT);
}

void CPreparedCopy::Discard()
{
    m_outcome = Outcome::kNotPrepared;
    m_version.Discard();
    m_target.Close();
    m_targetPath.clear();
    m_folderFd = -1;
    m_unkept = UnkeptMetadata();
}

} // namespace quillon
