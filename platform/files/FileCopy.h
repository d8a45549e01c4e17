#pragma once
// Reading and copying files whose bytes can be read: regular files, or links to them. A FIFO,
// socket or device is never opened for its data (opening a FIFO for reading waits for a writer
// that may never come).

#include "platform/files/CopyWatch.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FileInfo.h"
#include "platform/versions/KeptMetadata.h"

#include <ctime>
#include <functional>
#include <string>

namespace quillon {

// The reason given for an entry that is not a regular file.
constexpr const char* kNotRegularFileReason = "Not a regular file";

// What an entry is for copying, links followed except that a link to a folder stays a link (a walk
// never enters one).
enum class EntryKind { kMissing, kRegularFile, kFolder, kLinkToFolder, kOther };
EntryKind KindOfEntry(const std::string& path);
// The same with the entry's file information (zeroed when it is missing), from one query. A link
// whose target is gone is kOther (its information zeroed): there, but nothing to copy.
EntryKind QueryEntry(const std::string& path, FileInfo& info);

// Opens a regular file for reading; -1 with the reason when it cannot be opened or is something
// else (a folder, a FIFO, a socket, a device).
int OpenRegularFileForReading(const std::string& path, std::string& reason);

// Copies the bytes of a regular file to target, keeping its permission bits and last-write time.
// The copy is made beside the target and renamed over it only when complete, so a failed copy
// leaves the old target as it was and no temporary file. Replacing an existing file is flushed to
// the disk first, so a crash cannot leave a half copy in place of it either. FALSE with the
// system's reason otherwise. With targetIsNew the caller knows there is no target (see
// CReplacementFile::OpenForNewFile): it is not looked for, and one that appears is left alone.
// What the target's file system refused of the mode and times goes to unkept, when given (see
// CReplacementFile::Commit). watch (owned by the caller, null: none) is told between pieces of the
// copy how far it got: once it answers FALSE the copy ends unfinished, FALSE with the reason
// ECANCELED gives, the target as it was.
bool CopyRegularFile(const std::string& source, const std::string& target, std::string& reason,
    bool targetIsNew = false, int folderFd = -1, UnkeptMetadata* unkept = nullptr, ICopyWatch* watch = nullptr);

// A regular file open for reading (not blocking: its reads never wait), with what the system said
// of it once open.
struct OpenedFile {
    CUniqueFd fd;
    mode_t mode = 0;
    timespec lastWrite {};
    timespec lastAccess {};
    bool sparse = false; // fewer blocks on the disk than its size takes: it has holes
};

// Opens the entry the path names when it is itself a regular file, not a link, and fills info from
// the open file; the caller knows from a listing that it was one. FALSE, nothing open, for anything
// else it has become (a link, a folder, a FIFO, a device) and for any failure: the caller then asks
// the path as usual. A device is opened only if one took the file's place since the listing. With
// a folderFd (-1: none), the file's folder held open, the name is opened in it: the path's folders
// are not looked up again.
bool OpenPlainFile(
    const std::string& path, const std::string& name, OpenedFile& file, FileInfo& info, int folderFd = -1);

// CopyRegularFile from a file OpenPlainFile opened, which this closes. With a folderFd (-1: none)
// the caller holds the target's folder open, and the target is looked up, and the temporary file
// and the rename are made, in it (see CReplacementFile::Open). watch as for CopyRegularFile.
bool CopyOpenedFile(OpenedFile& source, const std::string& target, std::string& reason, bool targetIsNew,
    int folderFd = -1, UnkeptMetadata* unkept = nullptr, ICopyWatch* watch = nullptr);

// For tests: called with the path before a file is opened for reading; a non-zero answer fails
// the open with that error number, as a file the system will not let us read would. An empty
// function removes the hook.
void SetReadOpenFaultForTesting(std::function<int(const std::string& path)> hook);

} // namespace quillon
