#pragma once
// The copy of one regular file to a local target, made in two steps that may run on two threads:
// Prepare does all the reading and writing where nobody sees it, Commit then makes the result the
// target's in one step. Until the commit the target stays exactly as it was; a copy that is never
// committed leaves nothing behind.
//
// A target that already holds the same bytes is not written again: the commit only gives it the
// source's permission bits and times where its stored ones differ from the source's as far as its
// file system keeps them (CKeptMetadata), in place, when no other link shows the change (one that
// does is replaced as any other target). What the file system keeps is learned from a file of the
// copy's own made beside the target, never from the target: a change the file system does not keep
// is not made (its bytes are the source's), while one it keeps that the target refuses (an
// immutable file, another account's) leaves the target to the usual copy, which replaces it. Any
// other target that is a
// regular file gets a complete new version with no name, flushed to the disk before the commit
// names it beside the target and renames it into place, so a crash leaves the old file or the new
// one, whole. A missing target is made as a file with no name and linked into place by the
// commit, which never replaces anything.

#include "platform/files/FileCopy.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileInfo.h"
#include "platform/versions/ReplacementFile.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace quillon {

// A folder shared by the copies of its files, which may be prepared on several threads at once:
// held open while any of them needs it, and asked once for what each would otherwise ask of it
// again (its FolderTraits).
class CCopyFolder {
public:
    // A folder held already (a target's, found below the destination root).
    explicit CCopyFolder(CUniqueFd fd) : m_fd(std::move(fd)) {}
    // A folder opened by its path at its first use, links on the path followed as a whole path's
    // open follows them (a source's).
    explicit CCopyFolder(std::string path) : m_path(std::move(path)) {}
    CCopyFolder(const CCopyFolder&) = delete;
    CCopyFolder& operator=(const CCopyFolder&) = delete;

    // The descriptor; -1 when the folder could not be opened.
    int Get() const;
    const FolderTraits& GetTraits() const;
    // What the copies that name this folder their staging one learn of the file systems they
    // write to.
    CKeptMetadata& GetKept() const { return m_kept; }

private:
    std::string m_path;
    mutable std::once_flag m_openOnce;
    mutable std::once_flag m_traitsOnce;
    mutable CUniqueFd m_fd;
    mutable FolderTraits m_traits;
    mutable CKeptMetadata m_kept;
};

class CPreparedCopy {
public:
    enum class Outcome {
        kNotPrepared, // nothing done here: the caller copies the usual way (see Prepare)
        kSame,        // the target holds the source's bytes
        kNewFile,     // a version for a missing target
        kReplacement, // a version to replace the target
    };

    CPreparedCopy() = default;
    ~CPreparedCopy() { Discard(); }
    CPreparedCopy(const CPreparedCopy&) = delete;
    CPreparedCopy& operator=(const CPreparedCopy&) = delete;

    // Prepares the copy of source (opened as OpenPlainFile opens it; name is its own name) to
    // target. folderFd is the target's folder (-1: it was not there, else open until the commit),
    // where the target is looked up without following a link and a replacement's version is made,
    // and what the file system keeps is learned; stagingFd a folder on the
    // target's file system where a missing target's version is made. Anything out of the ordinary is left to the caller's usual copy, where it is
    // reported: a source that is no longer a plain regular file or cannot be read, a target that
    // is not a regular file (a folder, a link, a FIFO), a failed read or write, a file system
    // without unnamed files.
    void Prepare(
        const std::string& source, const std::string& name, const std::string& target, int folderFd, int stagingFd);
    // The same with the folders held by the caller for many copies: the source's (null: the
    // source is opened by its path), the target's (null: it was not there) and the staging one.
    void Prepare(const std::string& source, const std::string& name, const std::string& target,
        const CCopyFolder* sourceFolder, const CCopyFolder* targetFolder, const CCopyFolder& staging);
    // A flag (owned by the caller, null: none) that Prepare looks at between pieces of its reading
    // and writing: once it is set, the copy ends unprepared.
    void SetCancelFlag(const std::atomic<bool>* cancel)
    {
        m_pCancel = cancel;
        m_version.SetCancelFlag(cancel);
    }
    // Told how far the copy's version got, between the same pieces (see CReplacementFile::SetWatch).
    void SetWatch(ICopyWatch* watch) { m_version.SetWatch(watch); }
    Outcome GetOutcome() const { return m_outcome; }
    // TRUE when Prepare left the copy unprepared for want of descriptors or disk room (EMFILE,
    // ENFILE, ENOSPC, EDQUOT): copies made ahead of it may hold what the usual copy needs.
    bool RanShort() const;
    // The source's file information as it was opened (only when prepared).
    const FileInfo& GetSourceInfo() const { return m_sourceInfo; }
    // The bytes the copy wrote (0 for a target that held them already).
    uint64_t GetBytesWritten() const { return m_version.GetBytesWritten(); }

    // Makes the prepared result the target's. FALSE with the system's reason when that fails, the
    // target left as it was; retry then says that the target changed since Prepare looked at it (a
    // file appeared in a missing target's place) or refused a change of mode or times that its
    // file system keeps, and the usual copy should be made instead.
    // folderFd is the target's folder as the caller holds it now (-1: the target's path is used):
    // the names are made there.
    bool Commit(int folderFd, std::string& reason, bool& retry);
    // What the committed target could not be given of the source's mode and times.
    const UnkeptMetadata& GetUnkept() const { return m_unkept; }
    // Gives up what was prepared (a new file placed by the commit keeps its name: only its
    // descriptor, where the commit left it open, is closed); the target stays as it was.
    void Discard();

private:
    // Prepare with the folders' descriptors, and the folders held where there are (nulls: their
    // traits are asked for this copy alone).
    void PrepareIn(const std::string& source, const std::string& name, const std::string& target, int sourceFolderFd,
        int folderFd, int stagingFd, const CCopyFolder* folder, const CCopyFolder* staging);
    // Gives a target that holds the source's bytes the mode and times it lacks, as far as its file
    // system keeps them; what the file system does not keep is noted. 0, or the error number with
    // which the target refused a change its file system keeps.
    int TouchUp();
    // Learns what the target's file system keeps of the mode (mode TRUE) and the last-write time
    // (time TRUE) the target lacks from a version of the copy's own made beside it and given them,
    // then discarded; what the file system refused it or showed otherwise is noted.
    void LearnFromOwnFile(bool mode, bool time);
    // The target's bytes compared with the source's from its start; TRUE when they are the same.
    bool SameBytes(int sourceFd, int targetFd, uint64_t size);

    Outcome m_outcome = Outcome::kNotPrepared;
    int m_failure = 0; // the error number that left the copy unprepared, if known
    const std::atomic<bool>* m_pCancel = nullptr; // not owned
    FileInfo m_sourceInfo;
    CReplacementFile m_version;
    // kSame: the target, kept open only when its mode or time are to change, with what it stored,
    // its path and its folder (not owned).
    CUniqueFd m_target;
    dev_t m_device = 0;
    mode_t m_storedMode = 0;
    timespec m_storedTime {};
    std::string m_targetPath;
    int m_folderFd = -1;
    mode_t m_mode = 0;
    timespec m_lastWrite {};
    timespec m_lastAccess {};
    // The staging folder's, or this copy's own where the caller holds no folders.
    CKeptMetadata* m_pKept = nullptr;
    CKeptMetadata m_ownKept;
    UnkeptMetadata m_unkept;
};

} // namespace quillon
