#pragma once
// The data file of a local folder, a local file or a file on a network share. A local file is
// read only when it is a regular file (or a link to one); it is written as a new version beside the
// old one, which takes the old one's place only on a successful close. A copy to another local
// file is one system copy made the same way.

#include "engine/run/DataFile.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/FolderBeneath.h"
#include "platform/versions/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillon {
class CPreparedCopy;
}

class CLocalFile : public CDataFile {
public:
    CLocalFile();
    explicit CLocalFile(CMFCObjNode* node);
    explicit CLocalFile(const CFtpPath& location);
    CLocalFile(CMFCObjNode* treeRoot, const CFtpPath& location);
    // The location and node; nothing open.
    CLocalFile(const CLocalFile& other);
    // A file still being written is discarded: only a close keeps it.
    ~CLocalFile() override;

    bool IsOpen() const override;
    bool IsClosed() const override;
    // Takes the file information; a missing file is reported (code 11). An entry that cannot be
    // read as a file's bytes (a FIFO, socket or device, a link to a folder) is counted as skipped.
    bool CheckSource() override;
    // Creates the missing folders of the file's folder. Below a held root, a folder that cannot be
    // made is that folder's error (code 4), told once: the files below it fail without another
    // line, and the run goes on. A destination that is gone itself is reported with code 11, as
    // ReportDestinationGone tells it.
    bool CheckDestination() override;
    // The folder a destination end made sure of last, shared by its files: a file in the same
    // folder needs no query of it, and in a folder the end made itself no file of its name is
    // looked for before the copy. The end owns it and outlives its files.
    //
    // With a root (the destination root's folder, held open by the end), every folder is opened
    // from it one folder at a time, never through a link, and held: the files are made, named and
    // renamed in it with no lookup of its path. A link where a folder is expected fails the
    // files below it. Without one, a folder the end made is held when it can be; full paths are
    // used otherwise.
    struct KnownFolder {
        std::string path;
        bool made = false;
        quillon::CUniqueFd fd;
        std::string fdPath; // the system path fd was opened by
        int rootFd = -1;      // not owned
        std::string rootPath; // the system path of the root
        // The folders below the root entered so far (device and inode): what a killed run left
        // in one is looked for once, before the first file is put there, never among files the
        // end has put itself.
        std::set<std::pair<dev_t, ino_t>> entered;
        // The folders below the root (relative paths) that could not be made, each reported once.
        std::vector<std::string> refused;
        // The destination root as the run names it, for its messages (rootPath when empty), and
        // whether its loss was told.
        std::string rootName;
        bool toldGone = false;
        // The folders below the root that the end made for the folder it made sure of last,
        // outermost first, as they were made: a stop before a file lands there leaves them empty.
        std::vector<quillon::MadeFolder> madeFolders;
    };
    // TRUE when the destination below the known folder's root is gone: the root no longer
    // answers (a stick pulled, a share lost, its mount gone) or its path names another folder now.
    static bool IsDestinationGone(const KnownFolder& known);
    // Tells once, with code 11, that the destination is gone, as a missing root is told.
    static void ReportDestinationGone(KnownFolder& known);
    // Removes the folders the end made for the folder it made sure of last that are still empty,
    // innermost first: only each one as it was made, never one put in its place since. They are
    // forgotten.
    static void RemoveEmptyFoldersMade(KnownFolder& known);
    void SetKnownFolder(KnownFolder* folder) { m_pKnownFolder = folder; }
    // Whether the file bears the name of the one it is copied from (no other put of the same
    // operation lands on it), not a name the destination root gives every file.
    void SetNamedAfterSource(bool named) { m_bNamedAfterSource = named; }
    // TRUE when nothing can be in the file's place: it bears its source's name and its folder is
    // one its end made in this operation.
    bool IsNewInItsFolder() const;
    // The folder held open for this file when target (a system path) names a file right in it,
    // else -1.
    int GetFolderFd(const std::string& target) const;
    // The listing that gave this source file saw a regular file, not a link: its check opens it
    // (it cannot be a device or a FIFO unless one took its place since), and the copy reads what
    // the check opened.
    void SetListedAsPlainFile(bool plain) { m_bListedAsPlainFile = plain; }
    // The file's place in its end's listing (the root is 0), or SIZE_MAX.
    void SetListIndex(size_t index) { m_listIndex = index; }
    size_t GetListIndex() const { return m_listIndex; }
    // What a copy prepared ahead found the file to be when it opened it: a regular file with this
    // information. The skip test and the check take it instead of asking the file system again.
    void SetPreparedEntry(const quillon::FileInfo& info);
    // A FIFO, socket or device, or a link to a folder, as the file system says now.
    bool IsUnreadableEntry() const override;
    // Reading opens the file itself; writing opens a new version beside it. A failure is reported
    // with code 8 (reading) or 9 (writing).
    bool Open(int mode) override;
    // A failed read throws CFileException.
    bool Read(CByteBuffer& block) override;
    // FALSE when the write failed; the version being written is then lost at the close.
    bool Write(const CByteBuffer& block) override;
    // Puts a written version in the file's place.
    bool Close() override;
    void Discard() override;
    // One system copy to the destination's path, keeping the permission bits and the last-write
    // time; a failure is reported with code 4, a stop (looked at between pieces of the copy) with
    // code 1, the destination kept as it was.
    bool CopyTo(CDataFile* destination, bool withLogLines) override;
    // The same copy, prepared ahead: it is committed here, as CopyTo would copy (the stop request
    // heard first, a failure reported the same way). A target that changed since the preparing,
    // or that refused the mode or time its file system keeps, is copied the usual way.
    bool CommitPreparedCopy(CDataFile* destination, quillon::CPreparedCopy& copy);
    // Tells, once per run and destination, what a copy to this file could not give it of its
    // source's mode and times because the file system refused it (the copy itself stands).
    void NoteUnkept(const quillon::UnkeptMetadata& unkept) const;

    // The system's reason for the last failed open, write or close.
    const std::string& GetLastReason() const { return m_strLastReason; }

private:
    struct CheckedEntry {
        quillon::EntryKind kind = quillon::EntryKind::kMissing;
        quillon::FileInfo info;
    };
    // What the file system says of the entry now, or what IsUnreadableEntry was told just before.
    quillon::EntryKind QueryKind(quillon::FileInfo& info) const;
    // CheckDestination below the known folder's root.
    bool CheckDestinationBelowRoot(const std::string& folder);
    // TRUE, reported with code 1, when a stop was asked for (before or during the copy to
    // destination).
    bool AbortedByUser(CDataFile* destination);
    // The failure of a copy to destination, with the system's reason.
    void ReportCopyFailure(CDataFile* destination, const std::string& reason);

    quillon::CUniqueFd m_reader;
    quillon::CReplacementFile m_writer;
    std::string m_strLastReason;
    KnownFolder* m_pKnownFolder = nullptr; // not owned
    bool m_bNamedAfterSource = false;
    mutable std::optional<CheckedEntry> m_checked;
    std::optional<CheckedEntry> m_prepared; // see SetPreparedEntry
    size_t m_listIndex = SIZE_MAX;
    bool m_bListedAsPlainFile = false;
    // The source as its check opened it, until the copy or the read takes it.
    mutable quillon::OpenedFile m_opened;
};
