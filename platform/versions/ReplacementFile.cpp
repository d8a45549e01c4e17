#include "platform/versions/ReplacementFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystem.h"
#include "platform/system/RandomPool.h"
#include "platform/text/StrUtil.h"
#include "platform/versions/DiskIdentity.h"
#include "platform/versions/VersionJournal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quillon {
namespace {

// A durable version larger than this is written out to the disk in pieces of this size.
constexpr uint64_t kFlushPieceBytes = 2 * kCancellableCopyChunkBytes;

std::mutex g_hookMutex;
std::function<int(uint64_t, size_t)> g_writeFault;
std::function<bool(const std::string&, const std::string&)> g_beforeRename;
std::atomic<bool> g_kernelCopy{true};
std::atomic<bool> g_linkByDescriptor{true};
std::atomic<bool> g_unnamedFiles{true};
std::atomic<bool> g_versionMarks{true};

// A file with no name in the folder (O_TMPFILE), or -1 with errno.
int OpenUnnamedIn(int at, const char* folder, mode_t mode)
{
    if (!g_unnamedFiles.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(at, folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int WriteFault(uint64_t offset, size_t size)
{
    std::function<int(uint64_t, size_t)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_writeFault;
    }
    return hook ? hook(offset, size) : 0;
}

bool WriteFaultInstalled()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return static_cast<bool>(g_writeFault);
}

bool BeforeRename(const std::string& target, const std::string& temporary)
{
    std::function<bool(const std::string&, const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_beforeRename;
    }
    return !hook || hook(target, temporary);
}

// The name's first bytes, short enough that ".<name>.tmp-XXXXXX" stays one valid component, and
// never cut inside a UTF-8 sequence.
std::string ShortName(const std::string& name)
{
    constexpr size_t kKeep = 200;
    return CutUtf8(name, kKeep);
}

// The process's file creation mask, read where the system shows it without changing it (umask(2)
// can only be read by setting it, which would race with files other threads create meanwhile).
std::optional<mode_t> ReadUmask()
{
    CUniqueFd status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char text[4096];
    const ssize_t got = status.IsOpen() ? ReadAll(status.Get(), text, sizeof text - 1) : -1;
    if (got > 0) {
        text[got] = '\0';
        if (const char* line = std::strstr(text, "\nUmask:"))
            return static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8)) & 0777;
    }
    return std::nullopt;
}

mode_t CurrentUmask()
{
    return ReadUmask().value_or(022);
}

std::string RandomSuffix()
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    FillRandomBytes(random, sizeof random);
    std::string suffix(sizeof random, 'x');
    for (size_t i = 0; i < sizeof random; ++i)
        suffix[i] = kDigits[random[i] % (sizeof kDigits - 1)];
    return suffix;
}

// ".<name>.tmp-" and the random suffix: the names this file gives the versions it writes.
constexpr char kVersionMark[] = ".tmp-";
constexpr size_t kSuffixSize = 6;

std::string VersionName(const std::string& name)
{
    return "." + ShortName(name) + kVersionMark + RandomSuffix();
}

bool IsVersionName(const char* name)
{
    const size_t size = std::strlen(name);
    constexpr size_t kMarkSize = sizeof kVersionMark - 1;
    if (size < 2 + kMarkSize + kSuffixSize || name[0] != '.')
        return false;
    if (std::strncmp(name + size - kSuffixSize - kMarkSize, kVersionMark, kMarkSize) != 0)
        return false;
    for (size_t i = size - kSuffixSize; i < size; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A lock on the whole of the file fd is open on, held as long as its open file description lives
// (type: F_WRLCK or F_RDLCK); FALSE where it could not be taken.
bool LockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Holds a version for as long as its open file description lives: a version found unheld
// belongs to no live run. FALSE where the lock could not be taken (a file system without such
// locks, or a clean-up that looked at a just-made named version at that very moment).
bool HoldVersion(int fd)
{
    return LockWholeFile(fd, F_WRLCK);
}

// The proof that a file is a version this program made: an extended attribute of its own whose
// value is the file's inode number. Anybody may give a file a version's name; only this program
// sets the attribute, on a version it holds, and a copy that keeps the attributes (cp -a, a
// restore) lands on another inode, so the mark does not travel with it. The engine itself copies
// no extended attributes.
constexpr char kVersionMarkAttribute[] = "user.quillon.version";

std::string VersionMarkValue(uint64_t inode)
{
    return std::to_string(static_cast<unsigned long long>(inode));
}

// Marks the version fd is open on (file: what IdentifyFile says of it); only a held one, or its
// holder's lock might fail after the mark is on and another run take it for a leftover. FALSE
// where the file system stores no such attribute: the version's record is then its proof.
bool MarkVersion(int fd, const FileIdentity& file)
{
    if (!g_versionMarks.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP;
        return false;
    }
    const std::string value = VersionMarkValue(file.inode);
    return ::fsetxattr(fd, kVersionMarkAttribute, value.data(), value.size(), 0) == 0;
}

// Holds and marks a version just made (fd open on it). Where no mark can be stored the record
// (0: none) is its proof and learns what the version is; where the mark is on, the record goes.
// TRUE when marked.
bool HoldAndMarkVersion(int fd, uint64_t& record)
{
    FileIdentity made;
    const bool known = IdentifyFile(fd, false, made);
    const bool held = HoldVersion(fd);
    if (held && known && MarkVersion(fd, made)) {
        ProcessVersionJournal().Close(record);
        record = 0;
        return true;
    }
    if (known)
        ProcessVersionJournal().Identify(record, fd, made);
    return false;
}

// Whether the file fd is open on carries the mark of a version made as it is.
bool IsMarkedVersion(int fd, const struct stat& file)
{
    const std::string expected = VersionMarkValue(file.st_ino);
    char value[32];
    const ssize_t size = ::fgetxattr(fd, kVersionMarkAttribute, value, sizeof value);
    return size == ssize_t(expected.size()) && expected.compare(0, expected.size(), value, size_t(size)) == 0;
}

// Gives an open file with no name (O_TMPFILE) the name in folderFd's folder; never replaces
// anything (EEXIST). 0, or the error number.
int LinkOpenFile(int fd, int folderFd, const char* name)
{
    // Linking the descriptor itself spares the lookup through /proc, where the system allows it
    // (with the capability to, or on kernels that let the opener of the file link it).
    int refused = 0;
    if (g_linkByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", folderFd, name, AT_EMPTY_PATH) == 0)
            return 0;
        refused = errno;
        if (refused == EEXIST)
            return EEXIST;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) != 0)
        return errno;
    if (refused == ENOENT || refused == EPERM)
        g_linkByDescriptor.store(false, std::memory_order_relaxed);
    return 0;
}

// Gives an open file with no name a version's name for name, in folder (a path ending in '/', or
// empty), which at is (names are looked up there from nameAt on), held and marked (marked tells
// whether the mark could be stored) from before it has it; unmarked, it is recorded (record) from
// before it has it, and a link that fails in a way that does not say whether it was made leaves
// its record for a later run. 0 with temporary set, or the error number.
int LinkToVersionName(int fd, int at, const std::string& folder, const std::string& name, size_t nameAt,
    std::string& temporary, bool& marked, uint64_t& record)
{
    FileIdentity made;
    const bool known = IdentifyFile(fd, false, made);
    marked = HoldVersion(fd) && known && MarkVersion(fd, made);
    int linked = EEXIST;
    for (int attempt = 0; attempt < 100 && linked == EEXIST; ++attempt) {
        std::string candidate = folder + VersionName(name);
        const uint64_t recorded = marked ? 0 : ProcessVersionJournal().Record(candidate, at);
        linked = LinkOpenFile(fd, at, candidate.c_str() + nameAt);
        if (linked == EEXIST) {
            ProcessVersionJournal().Close(recorded);
            continue;
        }
        if (linked != 0) {
            ProcessVersionJournal().Leave(recorded, CVersionJournal::Flush::kWhenDue);
            break;
        }
        temporary = std::move(candidate);
        record = recorded;
        if (known)
            ProcessVersionJournal().Identify(record, fd, made);
    }
    return linked;
}

// A change the file system refuses for what it is leaves the file whole without it: noted, and no
// failure. TRUE when so.
bool Unkept(int error, int& note)
{
    if (!RefusedByFileSystem(error))
        return false;
    note = error;
    return true;
}

// Flushes the folder names were made in: the held one, or the one the path names.
void SyncFolder(int folderFd, const std::string& path)
{
    if (folderFd < 0) {
        SyncParentFolder(path);
        return;
    }
    const CUniqueFd folder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        ::fsync(folder.Get());
}

} // namespace

FolderTraits QueryFolderTraits(int folderFd)
{
    FolderTraits traits;
    struct statfs system {};
    if (::fstatfs(folderFd, &system) == 0) {
        switch (system.f_type) {
        case EXT4_SUPER_MAGIC: // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            traits.quietClose = true;
            traits.plainModes = true;
            break;
        case BTRFS_SUPER_MAGIC:
            traits.plainModes = true;
            break;
        default:
            break;
        }
    }
    // Asked through /proc, which takes any descriptor of the folder (an O_PATH one has no
    // attributes of its own to read).
    const std::string self = "/proc/self/fd/" + std::to_string(folderFd);
    if (::getxattr(self.c_str(), "system.posix_acl_default", nullptr, 0) < 0
        && (errno == ENODATA || errno == EOPNOTSUPP))
        traits.defaultAcl = false;
    traits.umask = ReadUmask();
    return traits;
}

std::optional<mode_t> ExactCreateMode(const FolderTraits& folder, mode_t mode)
{
    // A set-id or sticky bit is never given by a create; the umask or a default ACL may take bits.
    if (!folder.plainModes || folder.defaultAcl || !folder.umask || (mode & ~mode_t(0777)) != 0
        || (mode & *folder.umask) != 0)
        return std::nullopt;
    return mode;
}

std::string SystemErrorText(int error)
{
    const char* text = strerrordesc_np(error);
    return text ? std::string(text) : StrFormat("Unknown error %d", error);
}

CReplacementFile::~CReplacementFile()
{
    Discard();
}

int CReplacementFile::FolderFd() const
{
    return m_folderFd >= 0 ? m_folderFd : AT_FDCWD;
}

bool CReplacementFile::Fail(int error, std::string& reason)
{
    m_bFailed = true;
    m_lastError = error;
    reason = SystemErrorText(error);
    return false;
}

bool CReplacementFile::Open(const std::string& target, std::string& reason, int folderFd)
{
    return OpenTemporary(target, true, folderFd, reason);
}

bool CReplacementFile::OpenForNewFile(const std::string& target, std::string& reason, int folderFd)
{
    return OpenTemporary(target, false, folderFd, reason);
}

void CReplacementFile::Forget(const std::string& target, bool newFile)
{
    Discard();
    m_folderFd = -1;
    m_nameAt = 0;
    m_bNewFile = newFile;
    m_target = target;
    m_written = 0;
    m_lastError = 0;
    m_bFailed = false;
    m_bReplaces = false;
    m_bDurable = false;
    m_bSyncFolder = true;
    m_bUnnamed = false;
    m_bMarked = false;
    m_record = 0;
    m_bComplete = false;
    m_bCloseLater = false;
    m_mode.reset();
    m_createdMode.reset();
    m_lastWrite.reset();
    m_unkept = UnkeptMetadata();
}

bool CReplacementFile::OpenTemporary(const std::string& target, bool queryTarget, int folderFd, std::string& reason)
{
    Forget(target, !queryTarget);
    if (target.empty() || target.back() == '/')
        return Fail(EISDIR, reason);

    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const int at = folderFd >= 0 ? folderFd : AT_FDCWD;
    const size_t nameAt = folderFd >= 0 ? folder.size() : 0;
    const char* const targetName = target.c_str() + nameAt;

    struct stat existing {};
    // In a held folder nothing is followed: a link in the target's place is replaced as any file.
    if (queryTarget && ::fstatat(at, targetName, &existing, folderFd >= 0 ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
        // Opening a folder for writing fails; the rename would fail only at the very end.
        if (S_ISDIR(existing.st_mode))
            return Fail(EISDIR, reason);
        m_bReplaces = true;
        if (S_ISREG(existing.st_mode))
            m_mode = existing.st_mode & 07777;
    }

    // Nobody else may open a version while it is written (one that is open stays readable even
    // after a chmod); the commit gives it its final mode. Where the file system makes files
    // without a name the version has none until its placement (as one made with OpenUnnamed): a
    // run killed meanwhile leaves nothing of it.
    const char* const folderName = folderFd >= 0 || folder.empty() ? "." : folder.c_str();
    m_fd.Reset(OpenUnnamedIn(at, folderName, 0600));
    m_bUnnamed = m_fd.IsOpen();
    for (int attempt = 0; !m_fd.IsOpen() && attempt < 100; ++attempt) {
        std::string temporary = folder + VersionName(name);
        // Recorded before it is made: a run killed at any point after leaves a record of it.
        uint64_t record = ProcessVersionJournal().Record(temporary, folderFd);
        const int fd = ::openat(at, temporary.c_str() + nameAt, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            const int error = errno;
            // Only a name that is taken proves that nothing was made for this version. Any other
            // failure may come after the file was made (the disk gone while it answered): the
            // record stays, and a later clean-up on that disk removes the file or finds the name
            // free.
            if (error != EEXIST) {
                ProcessVersionJournal().Leave(record, CVersionJournal::Flush::kWhenDue);
                return Fail(error, reason);
            }
            ProcessVersionJournal().Close(record);
            continue;
        }
        m_fd.Reset(fd);
        m_temporary = std::move(temporary);
        // Marked only once it is held and before anything is written to it: a run killed
        // before the mark is on leaves an empty file that only its record may prove its own.
        m_bMarked = HoldAndMarkVersion(fd, record);
        m_record = record;
    }
    if (!m_fd.IsOpen())
        return Fail(EEXIST, reason);
    m_folderFd = folderFd;
    m_nameAt = nameAt;
    return true;
}

bool CReplacementFile::OpenUnnamed(int folderFd, const std::string& target, bool replaces, bool& unsupported,
    std::string& reason, std::optional<mode_t> createMode)
{
    unsupported = false;
    Forget(target, !replaces);
    if (target.empty() || target.back() == '/')
        return Fail(EISDIR, reason);
    // Nobody can open a file without a name, so it may have its final mode from the start.
    const int fd = OpenUnnamedIn(folderFd, ".", createMode.value_or(0600));
    if (fd < 0) {
        unsupported = errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
        return Fail(errno, reason);
    }
    m_fd.Reset(fd);
    m_createdMode = createMode;
    m_bUnnamed = true;
    m_bReplaces = replaces;
    return true;
}

bool CReplacementFile::Write(const void* data, size_t size, std::string& reason)
{
    if (!m_fd.IsOpen() || m_bFailed)
        return Fail(EBADF, reason);
    if (const int fault = WriteFault(m_written, size))
        return Fail(fault, reason);
    if (!WriteAll(m_fd.Get(), data, size))
        return Fail(errno, reason);
    m_written += size;
    return true;
}

bool CReplacementFile::CopyFrom(int sourceFd, std::string& reason, Holes holes, uint64_t size)
{
    if (!m_fd.IsOpen() || m_bFailed)
        return Fail(EBADF, reason);
    if (holes == Holes::kAsk) {
        struct stat source {};
        holes = ::fstat(sourceFd, &source) == 0 && S_ISREG(source.st_mode)
                && SparseFile(uint64_t(source.st_size), uint64_t(source.st_blocks))
            ? Holes::kSome
            : Holes::kNone;
    }
    // Copied byte for byte, every hole would take its full size on the disk.
    if (holes == Holes::kSome) {
        bool unsupported = false;
        if (!CopySparse(sourceFd, unsupported, reason))
            return false;
        if (!unsupported)
            return true;
    }
    return CopyRest(sourceFd, size, reason);
}

bool CReplacementFile::CopyRest(int sourceFd, uint64_t limit, std::string& reason)
{
    const uint64_t start = m_written;
    bool unsupported = !g_kernelCopy.load();
    if (!unsupported && !CopyInKernel(sourceFd, limit, unsupported, reason))
        return false;
    // Some files (those of /proc among them) give nothing to copy_file_range although they can be
    // read, so a copy that moved nothing is tried once more through the buffer.
    if (unsupported || m_written == start)
        return CopyThroughBuffer(sourceFd, limit - (m_written - start), reason);
    return true;
}

bool CReplacementFile::CopySparse(int sourceFd, bool& unsupported, std::string& reason)
{
    // The version's bytes so far stand before the source's current offset; both move together.
    const off_t from = ::lseek(sourceFd, 0, SEEK_CUR);
    if (from < 0 || ::lseek(m_fd.Get(), 0, SEEK_CUR) != off_t(m_written)) {
        unsupported = true;
        return true;
    }
    const uint64_t base = m_written;
    off_t at = from;
    for (;;) {
        const off_t data = ::lseek(sourceFd, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break; // only a hole up to the end
            if (at == from && (errno == EINVAL || errno == EOPNOTSUPP)) {
                // The file system cannot say where its holes are: a plain copy from the start.
                ::lseek(sourceFd, from, SEEK_SET);
                unsupported = true;
                return true;
            }
            return Fail(errno, reason);
        }
        const off_t hole = ::lseek(sourceFd, data, SEEK_HOLE);
        if (hole < 0)
            return Fail(errno, reason);
        const uint64_t offset = base + uint64_t(data - from);
        if (::lseek(sourceFd, data, SEEK_SET) < 0 || ::lseek(m_fd.Get(), off_t(offset), SEEK_SET) < 0)
            return Fail(errno, reason);
        m_written = offset;
        if (!CopyRest(sourceFd, uint64_t(hole - data), reason))
            return false;
        // A file that shrank meanwhile ends the copy where its bytes end.
        if (m_written < offset + uint64_t(hole - data))
            return true;
        at = hole;
    }
    // The holes at the end: the version is made as long as the source without writing them.
    const off_t end = ::lseek(sourceFd, 0, SEEK_END);
    if (end < 0)
        return Fail(errno, reason);
    const uint64_t size = base + uint64_t(std::max(end, at) - from);
    if (size > m_written) {
        if (const int fault = WriteFault(m_written, size_t(size - m_written)))
            return Fail(fault, reason);
        if (::ftruncate(m_fd.Get(), off_t(size)) != 0)
            return Fail(errno, reason);
        m_written = size;
    }
    return true;
}

bool CReplacementFile::CopyInKernel(int sourceFd, uint64_t limit, bool& unsupported, std::string& reason)
{
    const uint64_t start = m_written;
    // One call moves a whole file of any usual size; each call costs the kernel a set-up of its
    // own. A test's write fault needs calls small enough to land between them, and so do a cancel
    // flag and a watch.
    const size_t chunk = WriteFaultInstalled() ? kCopyChunkBytes
        : m_pCancel || m_pWatch                ? kCancellableCopyChunkBytes
                                               : kKernelCopyChunkBytes;
    for (;;) {
        const uint64_t left = limit - (m_written - start);
        if (left == 0)
            return true;
        if (Cancelled())
            return Fail(ECANCELED, reason);
        const size_t ask = size_t(std::min<uint64_t>(chunk, left));
        if (const int fault = WriteFault(m_written, ask))
            return Fail(fault, reason);
        const ssize_t copied = ::copy_file_range(sourceFd, nullptr, m_fd.Get(), nullptr, ask, 0);
        if (copied > 0) {
            m_written += static_cast<uint64_t>(copied);
            continue;
        }
        if (copied == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Not offered between these two files (another file system, an old kernel, a special
        // file): the buffer does it, as long as nothing went through the kernel yet.
        if (m_written == start && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            unsupported = true;
            return true;
        }
        return Fail(errno, reason);
    }
}

bool CReplacementFile::CopyThroughBuffer(int sourceFd, uint64_t limit, std::string& reason)
{
    const std::unique_ptr<char[]> buffer(new char[kCopyChunkBytes]);
    while (limit > 0) {
        if (Cancelled())
            return Fail(ECANCELED, reason);
        const size_t ask = size_t(std::min<uint64_t>(kCopyChunkBytes, limit));
        const ssize_t got = ReadAll(sourceFd, buffer.get(), ask);
        if (got < 0)
            return Fail(errno, reason);
        if (got == 0)
            return true;
        if (!Write(buffer.get(), static_cast<size_t>(got), reason))
            return false;
        limit -= uint64_t(got);
    }
    return true;
}

mode_t CReplacementFile::FinalMode() const
{
    // Without a mode the file gets what a new file of the program gets: 0666 less the umask.
    return m_mode ? *m_mode : (0666 & ~CurrentUmask());
}

bool CReplacementFile::Complete(std::string& reason)
{
    if (!m_fd.IsOpen() || m_bFailed || m_bComplete) {
        Discard();
        return Fail(EBADF, reason);
    }
    if (m_lastWrite) {
        const timespec times[2] = {m_lastAccess, *m_lastWrite};
        if (const int error = SetTimesOf(m_fd.Get(), times); error != 0 && !Unkept(error, m_unkept.time)) {
            Discard();
            return Fail(error, reason);
        }
    }
    if (m_bUnnamed && m_createdMode != FinalMode()) {
        if (const int error = ChangeModeShown(m_fd.Get(), FinalMode()); error != 0 && !Unkept(error, m_unkept.mode)) {
            Discard();
            return Fail(error, reason);
        }
    }
    if (m_bDurable && (m_pCancel || m_pWatch) && m_written > kFlushPieceBytes) {
        // On a slow disk a large version takes far longer to reach it than to be copied: it is
        // written out a piece at a time first, the flag and the watch looked at between pieces, so
        // that a stop is heard meanwhile. The fsync below then has little left to do.
        for (uint64_t at = 0; at < m_written; at += kFlushPieceBytes) {
            if (::sync_file_range(m_fd.Get(), off_t(at), off_t(kFlushPieceBytes),
                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                != 0)
                break; // not offered here: the fsync does it all
            if (Cancelled()) {
                Discard();
                return Fail(ECANCELED, reason);
            }
        }
    }
    if (m_bDurable && ::fsync(m_fd.Get()) != 0) {
        Discard();
        return Fail(errno, reason);
    }
    m_bComplete = true;
    return true;
}

void CReplacementFile::LeaveCloseAfterPlace(const FolderTraits& folder)
{
    m_bCloseLater = m_fd.IsOpen() && m_bUnnamed && m_bNewFile && folder.quietClose;
}

int CReplacementFile::TakeOffMark(int fd)
{
    if (!m_bMarked)
        return 0;
    if (::fremovexattr(fd, kVersionMarkAttribute) != 0 && errno != ENODATA)
        return errno;
    m_bMarked = false;
    return 0;
}

bool CReplacementFile::Place(std::string& reason, int folderFd)
{
    if (!m_fd.IsOpen() || m_bFailed || !m_bComplete) {
        Discard();
        return Fail(EBADF, reason);
    }
    auto fail = [&](int error) {
        Discard();
        return Fail(error, reason);
    };
    if (folderFd >= 0 && m_temporary.empty()) {
        // From here the names are the target's folder's: the folder held is the one used.
        const size_t slash = m_target.rfind('/');
        m_folderFd = folderFd;
        m_nameAt = slash == std::string::npos ? 0 : slash + 1;
    }
    if (!m_bUnnamed) {
        if (const int error = ChangeModeShown(m_fd.Get(), FinalMode()); error != 0 && !Unkept(error, m_unkept.mode))
            return fail(error);
    }
    if (m_bUnnamed && m_bNewFile) {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.Get());
        if (!BeforeRename(m_target, self))
            return fail(EIO);
        if (const int error = TakeOffMark(m_fd.Get()))
            return fail(error);
        if (const int error = LinkOpenFile(m_fd.Get(), FolderFd(), TargetName()))
            return fail(error);
        // The file has its name now: a failed close can only be reported.
        if (m_bCloseLater)
            return true;
        if (!m_fd.Close())
            return Fail(errno, reason);
        return true;
    }
    if (m_bUnnamed) {
        // A version with no name gets one only now, beside its target, and keeps it only until
        // the rename: a process killed meanwhile leaves this one version, held by nobody.
        const size_t slash = m_target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
        if (const int error = LinkToVersionName(m_fd.Get(), FolderFd(), folder, m_target.substr(folder.size()),
                m_folderFd >= 0 ? m_nameAt : 0, m_temporary, m_bMarked, m_record))
            return fail(error);
    }
    // Some file systems report a failed write only at a close; the version stays held (by a
    // second descriptor of it) until it is in place.
    CUniqueFd held(::fcntl(m_fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!m_fd.Close())
        return fail(errno);
    if (!BeforeRename(m_target, m_temporary))
        return fail(EIO);
    if (const int error = TakeOffMark(held.Get()))
        return fail(error);
    int temporaryStays = 0;
    if (m_bNewFile) {
        const int moved = MoveIntoPlaceNoReplaceAt(FolderFd(), TemporaryName(), TargetName(), true, &temporaryStays);
        if (moved <= 0)
            return fail(moved == 0 ? EEXIST : errno);
    } else if (::renameat(FolderFd(), TemporaryName(), FolderFd(), TargetName()) != 0) {
        return fail(errno);
    }
    m_temporary.clear();
    // Linked to its name, the file is in place; where its version's name could not be removed
    // after the link (the share gone meanwhile), that name keeps its record, and a later clean-up
    // removes it.
    if (temporaryStays != 0)
        ProcessVersionJournal().Leave(m_record);
    else
        ProcessVersionJournal().Close(m_record);
    m_record = 0;
    // FAT through FUSE dates a file renamed while it is open anew: its time is given once more,
    // where what it stores now is not the one given.
    struct stat placed {};
    if (m_lastWrite && held.IsOpen() && ::fstat(held.Get(), &placed) == 0
        && !KeptToSomeStep(placed.st_mtim, *m_lastWrite)) {
        const timespec times[2] = {m_lastAccess, *m_lastWrite};
        if (const int error = SetTimesOf(held.Get(), times))
            m_unkept.time = error;
    }
    if (m_bDurable && m_bSyncFolder)
        SyncFolder(m_folderFd, m_target);
    return true;
}

void CReplacementFile::Discard()
{
    // Removed while still held, so that no other run takes it for a leftover meanwhile. Where
    // that fails (the disk gone), its record stays for a later run; a file that is not found may
    // be on a disk no longer mounted there, and is no proof that the version is gone.
    if (!m_temporary.empty()) {
        if (::unlinkat(FolderFd(), TemporaryName(), 0) == 0)
            ProcessVersionJournal().Close(m_record);
        else
            ProcessVersionJournal().Leave(m_record);
        m_record = 0;
        m_temporary.clear();
    }
    m_fd.Close();
}

namespace {

// The entry of a version's name in the folder, opened as a clean-up looks at it (no link followed,
// no wait on a FIFO); not open (errno set) otherwise.
CUniqueFd OpenVersion(int folderFd, const char* name, struct stat& opened)
{
    CUniqueFd version(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (version.IsOpen() && ::fstat(version.Get(), &opened) != 0)
        version.Reset(-1);
    return version;
}

// Holds a version found for removal (a lock that a live writer's hold refuses); FALSE when a live
// run holds it.
bool HeldByNobody(int fd)
{
    return LockWholeFile(fd, F_RDLCK);
}

// Removes the name when it still names the file opened (held by the caller); TRUE when it went.
bool RemoveIfStillNamed(int folderFd, const char* name, const struct stat& opened)
{
    struct stat named {};
    return ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino
        && named.st_dev == opened.st_dev && ::unlinkat(folderFd, name, 0) == 0;
}

// What the clean-up makes of a recorded leftover of an older journal, which names the device the
// version was made on (device: the folder's) and, once made, its number: TRUE when the version is
// removed, or proved gone, so that its record goes. Read as it was before records named their disk.
bool RemoveOlderRecordedVersion(int folderFd, dev_t device, bool numbered, const CVersionJournal::Leftover& leftover)
{
    struct stat opened {};
    const CUniqueFd version = OpenVersion(folderFd, leftover.name.c_str(), opened);
    const int error = version.IsOpen() ? 0 : errno;
    if ((!version.IsOpen() && (error == ENOENT || error == ELOOP)) || (version.IsOpen() && !S_ISREG(opened.st_mode)))
        return leftover.identified && leftover.device == device;
    if (!version.IsOpen() || !HeldByNobody(version.Get()))
        return false;
    if (numbered && leftover.identified && opened.st_ino != leftover.file.inode)
        return leftover.device == device;
    return RemoveIfStillNamed(folderFd, leftover.name.c_str(), opened);
}

// What the clean-up makes of one recorded leftover in the folder (disk: the folder's): TRUE when
// the version is removed, or proved gone, so that its record goes.
bool RemoveRecordedVersion(
    int folderFd, const DiskIdentity& disk, dev_t device, const CVersionJournal::Leftover& leftover)
{
    // A record makes nothing but a version's name removable.
    if (!IsVersionName(leftover.name.c_str()))
        return true;
    if (leftover.disk.empty())
        return RemoveOlderRecordedVersion(folderFd, device, disk.numbered, leftover);
    // Nothing is proved of a version but on the disk it was made on: another disk in its place (a
    // stick of the same make in the same port, a share mounted at the same folder), or none (the
    // folder beneath the mount point of a disk unplugged), leaves the record as it is.
    if (disk.name.empty() || disk.name != leftover.disk)
        return false;
    struct stat opened {};
    const CUniqueFd version = OpenVersion(folderFd, leftover.name.c_str(), opened);
    const int error = version.IsOpen() ? 0 : errno;
    // Not there, or something else in its place: the version is gone.
    if ((!version.IsOpen() && (error == ENOENT || error == ELOOP)) || (version.IsOpen() && !S_ISREG(opened.st_mode)))
        return true;
    if (!version.IsOpen() || !HeldByNobody(version.Get()))
        return false;
    // Where the disk numbers its files, a file at the name is the version only when it is still
    // what the record says in all of it: its number, and the time it was made and its generation
    // where the record holds them (a number freed is given to the next file made). Another file
    // stays, and the version is gone.
    if (disk.numbered && leftover.identified) {
        FileIdentity found;
        if (!IdentifyFile(version.Get(), true, found) || (leftover.file.birth && !found.birth)
            || (leftover.file.generation && !found.generation))
            return false;
        if (found.inode != leftover.file.inode || (leftover.file.birth && *found.birth != *leftover.file.birth)
            || (leftover.file.generation && *found.generation != *leftover.file.generation))
            return true;
    }
    return RemoveIfStillNamed(folderFd, leftover.name.c_str(), opened);
}

// Removes the versions recorded in the process's journal as left in the folder (its path, as the
// runs name it) that are still there and held by nobody.
void RemoveRecordedVersions(int folderFd, const std::string& folderPath)
{
    CVersionJournal& journal = ProcessVersionJournal();
    const std::vector<CVersionJournal::Leftover> leftovers = journal.TakeLeftovers(folderPath);
    if (leftovers.empty())
        return;
    struct stat folder {};
    const dev_t device = ::fstat(folderFd, &folder) == 0 ? folder.st_dev : dev_t(-1);
    const DiskIdentity disk = IdentifyDisk(folderFd, "");
    for (const CVersionJournal::Leftover& leftover : leftovers)
        journal.Settle(leftover.record, RemoveRecordedVersion(folderFd, disk, device, leftover));
}

} // namespace

void RemoveLeftoverVersions(int folderFd, const std::string& folderPath)
{
    RemoveRecordedVersions(folderFd, folderPath);
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* const folder = ::fdopendir(listFd);
    if (!folder) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if ((entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) || !IsVersionName(entry->d_name))
            continue;
        struct stat opened {};
        const CUniqueFd version = OpenVersion(folderFd, entry->d_name, opened);
        if (!version.IsOpen() || !S_ISREG(opened.st_mode))
            continue;
        // Only a version this program made (it carries the mark, which a version gets only while
        // its run holds it and loses before it is put in place) that no live run holds is a
        // leftover. Held here, the name is checked to be still this file before it goes. On a file
        // system that stores no mark only the recorded ones went (above).
        if (HeldByNobody(version.Get()) && IsMarkedVersion(version.Get(), opened))
            RemoveIfStillNamed(folderFd, entry->d_name, opened);
    }
    ::closedir(folder);
}

void SetWriteFaultForTesting(std::function<int(uint64_t offset, size_t size)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_writeFault = std::move(hook);
}

void SetKernelCopyForTesting(bool enabled)
{
    g_kernelCopy.store(enabled);
}

void SetUnnamedFilesForTesting(bool enabled)
{
    g_unnamedFiles.store(enabled);
}

void SetVersionMarksForTesting(bool enabled)
{
    g_versionMarks.store(enabled);
}

void SetBeforeRenameHookForTesting(
    std::function<bool(const std::string& target, const std::string& temporary)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_beforeRename = std::move(hook);
}

} // namespace quillon
