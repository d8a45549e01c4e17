#pragma once
// A new version of a file, written beside it without a name (or, where the file system makes no
// such files, under a temporary name) and put in its place only when it is complete. Until then the old file (if any) stays as it was; a version that is given up, or
// whose commit fails, is removed, so no half file and no temporary file is left behind.

#include "platform/files/CopyWatch.h"
#include "platform/files/FileDescriptor.h"
#include "platform/versions/KeptMetadata.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillon {

// Bytes moved per system call when a replacement copies from another file.
constexpr size_t kCopyChunkBytes = 1024 * 1024;
// Bytes asked of one kernel copy (copy_file_range), unless a test's write fault is installed: then
// kCopyChunkBytes.
constexpr size_t kKernelCopyChunkBytes = size_t(1) << 30;
// Bytes asked of one kernel copy when the copy has a cancel flag to look at between them.
constexpr size_t kCancellableCopyChunkBytes = 4 * kCopyChunkBytes;

// What the new files made in one folder get from it, asked once for the many files made there.
struct FolderTraits {
    // The process's file creation mask, when it could be read.
    std::optional<mode_t> umask;
    // A default ACL gives new files their permissions in the umask's place. Unknown counts as one.
    bool defaultAcl = true;
    // A file system whose new files get exactly the permission bits they are made with, the umask
    // (or a default ACL) aside: one whose mount options may force modes counts as not.
    bool plainModes = false;
    // A file system whose close reports nothing (no flush at the close: ext2/3/4, XFS, tmpfs).
    bool quietClose = false;
};
// The traits of folderFd's folder (any descriptor of it, O_PATH too). What cannot be asked is
// taken for the careful answer.
FolderTraits QueryFolderTraits(int folderFd);
// The mode a new file made in the folder with these traits should be made with so that it has
// exactly mode, or none when only a change of mode after it is made gives it that.
std::optional<mode_t> ExactCreateMode(const FolderTraits& folder, mode_t mode);

class CReplacementFile {
public:
    CReplacementFile() = default;
    // Discards a version that was not committed.
    ~CReplacementFile();
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;

    // Creates the temporary file in the target's folder (so the final rename stays on one file
    // system). FALSE with the system's reason when the folder cannot take it or the target names a
    // folder; nothing is created then.
    // With a folderFd (-1: none), which the caller keeps open until the version is committed or
    // discarded and which must be the target's folder, the target, the temporary file and the
    // rename are all looked up in that folder, and no link is followed there.
    //
    // Where the file system makes files without a name (O_TMPFILE) the version has none until
    // Place names it, as one made with OpenUnnamed; elsewhere it is made with its name at once.
    // A named version is held by its writer (an open-file-description lock) and marked as a
    // version of this program (an extended attribute of its own, where the file system stores
    // one) from before it has its name, or, made with it, from right after it is made, until it
    // is put in place, where the mark comes off before the version takes the target's name, or
    // removed. Where the mark cannot be stored, the version is recorded in the process's journal
    // (see CVersionJournal) before it has its name, with what it is once made, until it is put in
    // place or removed; a removal that fails, a create that fails otherwise than on a name taken,
    // and a new file's version name that stays after its link leave the record for a later run.
    // One found marked, or recorded, and unheld is a leftover of a run that was killed or lost
    // its disk, which RemoveLeftoverVersions removes.
    bool Open(const std::string& target, std::string& reason, int folderFd = -1);
    // The same when the caller knows the target is not there (it made the target's folder itself
    // and put nothing of that name in it): the target is not queried, and the commit never
    // replaces anything. Should an entry of that name appear all the same, the commit fails with
    // EEXIST and leaves it as it is. With a folderFd (-1: none), which the caller keeps open until
    // the version is committed or discarded, the temporary file and the rename are made in that
    // folder, which must be the target's: no path is looked up again for them.
    bool OpenForNewFile(const std::string& target, std::string& reason, int folderFd = -1);
    // A version with no name at all (O_TMPFILE) in folderFd's folder, which must be on the
    // target's file system: nothing of it can be seen or left behind until its placement. A new
    // file's version (replaces FALSE) is linked in place there and never replaces anything
    // (EEXIST, the entry left as it is); a replacement is linked to a temporary name beside the
    // target only inside Place and renamed over it at once, held and marked (see Open) from just
    // before it is named: a new file's version, never named, is neither. FALSE with unsupported set when
    // the file system makes no such files: the caller then takes a named one. With a createMode
    // (ExactCreateMode for folderFd's folder) the version is made with that mode, and permissions
    // set to the same mode need no change of mode later.
    bool OpenUnnamed(int folderFd, const std::string& target, bool replaces, bool& unsupported, std::string& reason,
        std::optional<mode_t> createMode = std::nullopt);
    bool IsOpen() const { return m_fd.IsOpen(); }
    // TRUE when the target existed when the version was opened.
    bool ReplacesExistingFile() const { return m_bReplaces; }

    // Appends bytes. After a failure the version can only be discarded.
    bool Write(const void* data, size_t size, std::string& reason);
    // Appends everything left to read from the descriptor, in the kernel where it can
    // (copy_file_range), else through a buffer. The holes of a sparse file stay holes; a caller
    // that has just asked the system about the source says whether it has any (SparseFile).
    enum class Holes { kAsk, kNone, kSome };
    // With a size (the source's when it was opened) the copy ends there, without asking the
    // source for more.
    bool CopyFrom(int sourceFd, std::string& reason, Holes holes = Holes::kAsk, uint64_t size = UINT64_MAX);
    // A flag (owned by the caller, null: none) that the copies look at between pieces of a few MiB,
    // and so does the flush of a large durable version at its completion: once it is set, the copy
    // (or Complete) fails with ECANCELED and the version can only be discarded. Kept across Open.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }
    // A watch (owned by the caller, null: none) told between the same pieces how far the copy got;
    // its FALSE ends the copy as the flag does. Kept across Open.
    void SetWatch(ICopyWatch* watch) { m_pWatch = watch; }

    // What the committed file gets (set after Open, which forgets earlier settings). Without a mode it keeps the replaced file's permission bits, or
    // a new file's default; without a time it is written now. The last-access time is set with
    // it (the last-write time where none is given): some file systems (exFAT through FUSE) keep
    // no last-write time that comes alone.
    void SetPermissions(mode_t mode) { m_mode = mode & 07777; }
    void SetLastWriteTime(const timespec& time, const timespec* lastAccess = nullptr)
    {
        m_lastWrite = time;
        m_lastAccess = lastAccess ? *lastAccess : time;
    }
    // Flush the data to the disk before the rename, and the folder after it, so that even a crash
    // keeps the old file or the new one whole. A caller that places many versions may flush their
    // folders itself once for all of them (syncFolder FALSE).
    void SetDurable(bool durable, bool syncFolder = true)
    {
        m_bDurable = durable;
        m_bSyncFolder = syncFolder;
    }

    // Puts the version in place of the target. FALSE with the reason when any step fails; the
    // temporary file is then removed and the target left as it was. A mode or time the file
    // system refuses for what it is (RefusedByFileSystem) is no failure: the file is placed without
    // it, and GetUnkept says what it lacks. A new file goes where no rename without replacing and
    // no hard link can be made by a plain rename once its name is found free.
    bool Commit(std::string& reason) { return Complete(reason) && Place(reason); }
    // The two halves of Commit, which may run on two threads one after the other: Complete ends
    // the writing (last-write time, the flush) and Place puts the version in the target's place,
    // giving it its mode only then (a named version stays 0600 until then; one without a name gets
    // it in Complete, as nobody can open it). Each fails as Commit.
    bool Complete(std::string& reason);
    // With a folderFd, the target's folder held open by the caller, the names are made in it.
    bool Place(std::string& reason, int folderFd = -1);
    // A new file's version opened with no name (OpenUnnamed) on a file system whose close reports
    // nothing (folder: the traits of the folder it was made in) stays open once it is placed,
    // to be closed by Discard or the destructor, on whichever thread destroys it. Elsewhere, and
    // for every other version, the close stays part of the place, where its failure is reported.
    void LeaveCloseAfterPlace(const FolderTraits& folder);
    // Removes the temporary file; the target stays as it was.
    void Discard();

    // The version's descriptor while it is open (-1 otherwise): what a caller learns of the file
    // system from, on a version it then discards.
    int GetFd() const { return m_fd.Get(); }
    const std::string& GetTarget() const { return m_target; }
    const std::string& GetTemporaryPath() const { return m_temporary; }
    uint64_t GetBytesWritten() const { return m_written; }
    // The error number of the last failure.
    int GetLastError() const { return m_lastError; }
    // What the committed file could not be given.
    const UnkeptMetadata& GetUnkept() const { return m_unkept; }

private:
    // Takes the mark off a marked version (fd is open on it) before the version gets the target's
    // name: a file put in place never carries it. 0, or the error number.
    int TakeOffMark(int fd);
    bool OpenTemporary(const std::string& target, bool queryTarget, int folderFd, std::string& reason);
    // Discards the version and its settings, ready for a new one of target.
    void Forget(const std::string& target, bool newFile);
    // The folder names are relative to, and the temporary file's and the target's names in it.
    int FolderFd() const;
    const char* TemporaryName() const { return m_temporary.c_str() + (m_folderFd >= 0 ? m_nameAt : 0); }
    const char* TargetName() const { return m_target.c_str() + (m_folderFd >= 0 ? m_nameAt : 0); }
    bool Fail(int error, std::string& reason);
    mode_t FinalMode() const;
    // At most limit bytes from the source's offset on, in the kernel where it can.
    bool CopyRest(int sourceFd, uint64_t limit, std::string& reason);
    // Copies only the source's data and leaves its holes as holes; unsupported (nothing done) when
    // the file system cannot tell where they are.
    bool CopySparse(int sourceFd, bool& unsupported, std::string& reason);
    bool CopyInKernel(int sourceFd, uint64_t limit, bool& unsupported, std::string& reason);
    bool CopyThroughBuffer(int sourceFd, uint64_t limit, std::string& reason);
    bool Cancelled() const
    {
        return (m_pCancel && m_pCancel->load(std::memory_order_relaxed)) || (m_pWatch && !m_pWatch->GoOn(m_written));
    }

    CUniqueFd m_fd;
    std::string m_target;
    std::string m_temporary;
    int m_folderFd = -1; // not owned; -1: the names are full paths
    size_t m_nameAt = 0; // where the names start in m_target and m_temporary
    bool m_bReplaces = false;
    bool m_bFailed = false;
    bool m_bDurable = false;
    bool m_bSyncFolder = true;
    bool m_bNewFile = false;
    bool m_bUnnamed = false; // an O_TMPFILE version: open until it is linked in place
    bool m_bMarked = false;  // carries the mark of a version (see Open)
    uint64_t m_record = 0;   // the record of a named version that carries no mark (see Open)
    bool m_bComplete = false;
    bool m_bCloseLater = false; // see LeaveCloseAfterPlace
    uint64_t m_written = 0;
    int m_lastError = 0;
    std::optional<mode_t> m_mode;
    std::optional<mode_t> m_createdMode; // what an unnamed version was made with, exactly
    std::optional<timespec> m_lastWrite;
    timespec m_lastAccess {};
    UnkeptMetadata m_unkept;
    const std::atomic<bool>* m_pCancel = nullptr; // not owned
    ICopyWatch* m_pWatch = nullptr;               // not owned
};

// Removes from folderFd's folder the versions named as this class names them (".<name>.tmp-" and
// six letters or digits) that no live writer holds and that carry the mark of a version of this
// program, or that the process's journal records there (folderPath: the folder's path as the runs
// name it; empty: none) on the disk the folder is on (see IdentifyDisk) and that are still what the
// record says: what a killed or crashed run, or one whose disk went away, left behind. A file with
// neither proof is never removed, whatever its name. On a file system that keeps the numbers of
// its files, a recorded version must still have its number, and the time it was made and its
// generation where the record holds them; those that number files anew at each mount (exFAT and
// FAT through FUSE, SFTP shares) keep nothing of a file across a remount but its name, and there
// the recorded path is the proof: a name with six random letters or digits that the run made
// itself with an exclusive create on that disk. A record whose version is not there goes only on
// that disk.
void RemoveLeftoverVersions(int folderFd, const std::string& folderPath = std::string());

// Whether a file of this size and allocation (in 512-byte blocks, as stat gives them) has holes.
inline bool SparseFile(uint64_t size, uint64_t blocks)
{
    return blocks * 512 < size;
}

// The system's text for an error number, in English whatever the process locale.
std::string SystemErrorText(int error);

// For tests: called before every write of a replacement with the offset and the byte count about
// to be written (kernel copies then move kCopyChunkBytes at a time); a non-zero answer fails that write with that error number, as a full disk would.
// An empty function removes the hook.
void SetWriteFaultForTesting(std::function<int(uint64_t offset, size_t size)> hook);
// For tests: FALSE makes copies go through the buffer, as on a kernel without copy_file_range.
void SetKernelCopyForTesting(bool enabled);
// For tests: FALSE makes every version a named one, as on a file system without files that have no
// name (exFAT, FAT and NTFS through FUSE, SFTP shares).
void SetUnnamedFilesForTesting(bool enabled);
// For tests: FALSE makes every mark of a version fail, as on a file system that stores no user
// extended attributes (exFAT and FAT through FUSE, SFTP shares).
void SetVersionMarksForTesting(bool enabled);
// For tests: called after a version is complete and before it is renamed into place, with the
// target and the temporary path. Returning FALSE fails the commit there, as a crash would; the hook
// may also end the process itself. An empty function removes the hook.
void SetBeforeRenameHookForTesting(
    std::function<bool(const std::string& target, const std::string& temporary)> hook);

} // namespace quillon
