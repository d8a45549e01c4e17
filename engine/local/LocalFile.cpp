#include "engine/local/LocalFile.h"

#include "engine/run/FileException.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/core/ByteBuffer.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileInfo.h"
#include "platform/files/FolderBeneath.h"
#include "platform/versions/PreparedCopy.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The path a system call gets for a location, or the reason there is none.
bool SystemPathOf(const CFtpPath& location, std::string& systemPath, std::string& reason)
{
    const std::string text = location.GetPath();
    if (ToSystemPath(text, systemPath))
        return true;
    if (IsSharePathText(text))
        reason = "The network share is not connected";
    else
        reason = quillon::SystemErrorText(quillon::PathWithinLimits(text) ? ENOENT : ENAMETOOLONG);
    return false;
}

// The system path of a folder given relative to the held root.
std::string BelowRoot(const CLocalFile::KnownFolder& known, const std::string& relative)
{
    std::string path = known.rootPath;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + relative;
}

// TRUE when relative is one of the refused folders or below one.
bool IsRefused(const CLocalFile::KnownFolder& known, const std::string& relative)
{
    for (const std::string& refused : known.refused) {
        if (relative.compare(0, refused.size(), refused) == 0
            && (relative.size() == refused.size() || relative[refused.size()] == '/'))
            return true;
    }
    return false;
}

// The destination itself failed, not one folder below it: its root is no longer the folder the
// run holds (removed, unmounted, the stick pulled), or its file system fails as a whole.
bool IsGoneAt(const CLocalFile::KnownFolder& known, const quillon::FolderBeneath& opened)
{
    switch (opened.error) {
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOTCONN:
    case ESTALE:
    case EROFS:
        return true;
    default:
        break;
    }
    return opened.failedAt.empty() || CLocalFile::IsDestinationGone(known);
}

} // namespace

bool CLocalFile::IsDestinationGone(const KnownFolder& known)
{
    if (known.rootFd < 0)
        return false;
    struct stat held {};
    struct stat named {};
    return ::fstat(known.rootFd, &held) != 0 || ::stat(known.rootPath.c_str(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino;
}

void CLocalFile::ReportDestinationGone(KnownFolder& known)
{
    if (known.toldGone)
        return;
    known.toldGone = true;
    const std::string& root = known.rootName.empty() ? known.rootPath : known.rootName;
    ReportErrorWithPaths("Destination does not exists: " + root, kErrConnect, "", root);
}

void CLocalFile::RemoveEmptyFoldersMade(KnownFolder& known)
{
    if (known.rootFd >= 0) {
        for (auto made = known.madeFolders.rbegin(); made != known.madeFolders.rend(); ++made)
            quillon::RemoveMadeFolderIfEmpty(known.rootFd, *made);
    }
    known.madeFolders.clear();
}

CLocalFile::CLocalFile() = default;

CLocalFile::CLocalFile(CMFCObjNode* node) : CDataFile(node) {}

CLocalFile::CLocalFile(const CFtpPath& location) : CDataFile(location) {}

CLocalFile::CLocalFile(CMFCObjNode* treeRoot, const CFtpPath& location) : CDataFile(treeRoot, location) {}

CLocalFile::CLocalFile(const CLocalFile& other) : CDataFile(other) {}

CLocalFile::~CLocalFile()
{
    m_reader.Close();
    m_writer.Discard();
    m_opened.fd.Close();
}

bool CLocalFile::IsOpen() const
{
    return m_reader.IsOpen() || m_writer.IsOpen();
}

bool CLocalFile::IsClosed() const
{
    return !IsOpen();
}

quillon::EntryKind CLocalFile::QueryKind(quillon::FileInfo& info) const
{
    // The put asks whether to skip the entry just before it checks it: one query answers both.
    if (m_checked) {
        const CheckedEntry checked = *m_checked;
        m_checked.reset();
        info = checked.info;
        return checked.kind;
    }
    if (m_prepared) {
        info = m_prepared->info;
        return m_prepared->kind;
    }
    std::string systemPath;
    std::string reason;
    info = quillon::FileInfo();
    m_opened.fd.Close();
    if (!SystemPathOf(m_location, systemPath, reason))
        return quillon::EntryKind::kMissing;
    // One open answers what the entry is and gives the copy its file; anything unexpected is
    // asked of the path as for any other entry.
    if (m_bListedAsPlainFile && quillon::OpenPlainFile(systemPath, m_location.GetFileName(true), m_opened, info))
        return quillon::EntryKind::kRegularFile;
    return quillon::QueryEntry(systemPath, info);
}

bool CLocalFile::CheckSource()
{
    Close();
    try {
        quillon::FileInfo info;
        const quillon::EntryKind kind = QueryKind(info);
        m_location.SetFileInfo(info);
        if (kind == quillon::EntryKind::kRegularFile || kind == quillon::EntryKind::kFolder)
            return true;
        // Reading a FIFO waits for a writer that may never come; devices and sockets have no
        // content to back up, and a link to a folder is never entered.
        if (kind != quillon::EntryKind::kMissing) {
            CountSkippedFile(this);
            return false;
        }
        ReportErrorWithPaths("File is missing", kErrConnect, m_location.GetPath(), "");
        return false;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CLocalFile::CheckDestination()
{
    const std::string folder = m_location.GetDriveDir();
    if (m_pKnownFolder && !folder.empty() && m_pKnownFolder->path == folder)
        return true;
    if (m_pKnownFolder && m_pKnownFolder->rootFd >= 0)
        return CheckDestinationBelowRoot(folder);
    const bool existed = m_pKnownFolder && m_location.FolderExists();
    if (existed || m_location.CreateFolders()) {
        if (m_pKnownFolder) {
            m_pKnownFolder->path = folder;
            m_pKnownFolder->made = !existed;
            m_pKnownFolder->fd.Close();
            m_pKnownFolder->fdPath.clear();
            if (!existed && ToSystemPath(folder, m_pKnownFolder->fdPath))
                m_pKnownFolder->fd.Reset(::open(m_pKnownFolder->fdPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return true;
    }
    ReportErrorWithPaths("Dest folder is missing", kErrConnect, "", m_location.GetPath());
    return false;
}

bool CLocalFile::CheckDestinationBelowRoot(const std::string& folder)
{
    KnownFolder& known = *m_pKnownFolder;
    known.path.clear();
    known.made = false;
    known.madeFolders.clear();
    known.fd.Close();
    known.fdPath.clear();
    std::string systemFolder;
    std::string relative;
    quillon::FolderBeneath opened;
    const bool below = ToSystemPath(folder, systemFolder) && quillon::RelativeBelow(known.rootPath, systemFolder, relative);
    // Its folder's error was told: the file is not put, without another line.
    if (below && IsRefused(known, relative))
        return false;
    if (below && quillon::OpenFolderBeneath(known.rootFd, relative, true, opened)) {
        // What an earlier run that was killed left in a folder this run writes into goes first,
        // at the first entry only: a folder the run made holds nothing of an earlier one, and one
        // it comes back to holds what it put there itself.
        struct stat folderInfo {};
        const bool first = ::fstat(opened.fd.Get(), &folderInfo) != 0
            || known.entered.emplace(folderInfo.st_dev, folderInfo.st_ino).second;
        if (first && !opened.made)
            quillon::RemoveLeftoverVersions(opened.fd.Get(), systemFolder);
        known.path = folder;
        known.made = opened.made;
        known.madeFolders = std::move(opened.madeAlong);
        known.fd = std::move(opened.fd);
        known.fdPath = systemFolder;
        return true;
    }
    if (opened.error == ELOOP) {
        // As a copy that cannot be written there: the run goes on with the files elsewhere.
        ReportErrorWithPaths(quillon::kLinkInFolderPlaceText + BelowRoot(known, opened.failedAt), kErrCopyFile, "",
            m_location.GetPath());
        return false;
    }
    if (!below) {
        ReportErrorWithPaths("Dest folder is missing", kErrConnect, "", m_location.GetPath());
        return false;
    }
    if (IsGoneAt(known, opened)) {
        ReportDestinationGone(known);
        return false;
    }
    // One folder the destination will not have (a name its file system refuses, a folder that
    // takes nothing new): the files elsewhere still go there.
    known.refused.push_back(opened.failedAt);
    const std::string refused = BelowRoot(known, opened.failedAt);
    ReportErrorWithPaths("Dest folder cannot be made: " + refused + " (" + quillon::SystemErrorText(opened.error)
            + "); its files are not put",
        kErrCopyFile, "", refused);
    return false;
}

bool CLocalFile::IsNewInItsFolder() const
{
    return m_bNamedAfterSource && m_pKnownFolder && m_pKnownFolder->made
        && m_pKnownFolder->path == m_location.GetDriveDir();
}

int CLocalFile::GetFolderFd(const std::string& target) const
{
    if (!m_pKnownFolder || !m_pKnownFolder->fd.IsOpen())
        return -1;
    // The held folder must be this file's own (drive and folder, compared in place: this is asked
    // for every file put), and the target a name right in it ("<folder>/<name>").
    const std::string& path = m_pKnownFolder->path;
    const std::string& drive = m_location.GetDrive();
    const std::string& dir = m_location.GetDir();
    if (path.size() != drive.size() + dir.size() || path.compare(0, drive.size(), drive) != 0
        || path.compare(drive.size(), std::string::npos, dir) != 0)
        return -1;
    const std::string& folder = m_pKnownFolder->fdPath;
    const size_t nameAt = folder.size() + (folder.empty() || folder.back() != '/' ? 1 : 0);
    const bool inFolder = target.size() > nameAt && target.compare(0, folder.size(), folder) == 0
        && target[nameAt - 1] == '/' && target.find('/', nameAt) == std::string::npos;
    return inFolder ? m_pKnownFolder->fd.Get() : -1;
}

void CLocalFile::SetPreparedEntry(const quillon::FileInfo& info)
{
    m_prepared = CheckedEntry{quillon::EntryKind::kRegularFile, info};
}

bool CLocalFile::IsUnreadableEntry() const
{
    m_checked.reset();
    CheckedEntry checked;
    if (m_prepared)
        checked = *m_prepared;
    else
        checked.kind = QueryKind(checked.info);
    m_checked = checked;
    return checked.kind == quillon::EntryKind::kOther || checked.kind == quillon::EntryKind::kLinkToFolder;
}

bool CLocalFile::Open(int mode)
{
    try {
        // Opening again starts afresh; an unfinished version is not kept.
        Discard();
        m_checked.reset();
        std::string systemPath;
        bool opened = SystemPathOf(m_location, systemPath, m_strLastReason);
        if (opened && IsWriteMode(mode)) {
            opened = m_writer.Open(systemPath, m_strLastReason, GetFolderFd(systemPath));
        } else if (opened && m_opened.fd.IsOpen()) {
            // The file the check opened, read as any file from here on.
            m_reader = std::move(m_opened.fd);
            opened = ::fcntl(m_reader.Get(), F_SETFL, 0) == 0;
            if (!opened) {
                m_strLastReason = quillon::SystemErrorText(errno);
                m_reader.Close();
            }
        } else if (opened) {
            m_reader.Reset(quillon::OpenRegularFileForReading(systemPath, m_strLastReason));
            opened = m_reader.IsOpen();
        }
        if (opened)
            return true;
        const std::string detail = "Fail to open file: " + m_location.GetPath() + " (" + m_strLastReason + ")";
        if (IsWriteMode(mode))
            ReportErrorWithPaths(detail, kErrWriteAccess, "", m_location.GetPath());
        else
            ReportErrorWithPaths(detail, kErrReadAccess, m_location.GetPath(), "");
        return false;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CLocalFile::Read(CByteBuffer& block)
{
    block.SetUsed(0);
    if (!m_reader.IsOpen())
        return false;
    const ssize_t got = quillon::ReadAll(m_reader.Get(), block.GetData(), block.GetSize());
    if (got < 0) {
        const int error = errno;
        throw CFileException("An error occurred while reading " + m_location.GetPath() + ": "
                + quillon::SystemErrorText(error),
            m_location.GetPath(), error);
    }
    block.SetUsed(static_cast<size_t>(got));
    return true;
}

bool CLocalFile::Write(const CByteBuffer& block)
{
    if (!m_writer.IsOpen())
        return false;
    return m_writer.Write(block.GetData(), block.GetUsed(), m_strLastReason);
}

bool CLocalFile::Close()
{
    bool kept = true;
    // A failed close of a file that was only read loses nothing.
    m_reader.Close();
    if (m_writer.IsOpen()) {
        kept = m_writer.Commit(m_strLastReason);
        if (kept)
            NoteUnkept(m_writer.GetUnkept());
    }
    return kept;
}

void CLocalFile::Discard()
{
    m_reader.Close();
    m_writer.Discard();
}

bool CLocalFile::CopyTo(CDataFile* destination, bool)
{
    if (!destination)
        return false;
    if (AbortedByUser(destination))
        return false;
    std::string from;
    std::string to;
    std::string reason;
    const auto* local = dynamic_cast<const CLocalFile*>(destination);
    const bool targetIsNew = local && local->IsNewInItsFolder();
    if (SystemPathOf(m_location, from, reason) && SystemPathOf(destination->GetLocation(), to, reason)) {
        const int folderFd = local ? local->GetFolderFd(to) : -1;
        // Between the pieces of the copy a large file shows how far it got, the window's events
        // are let through and the stop is heard: a large file is not copied to its end first.
        CFileProgress progress(GetSize());
        quillon::UnkeptMetadata unkept;
        const bool copied = m_opened.fd.IsOpen()
            ? quillon::CopyOpenedFile(m_opened, to, reason, targetIsNew, folderFd, &unkept, &progress)
            : quillon::CopyRegularFile(from, to, reason, targetIsNew, folderFd, &unkept, &progress);
        if (copied) {
            if (local)
                local->NoteUnkept(unkept);
            return true;
        }
        // Cut short by the stop: the target is as it was, and the run ends as at any stop.
        if (reason == quillon::SystemErrorText(ECANCELED) && AbortedByUser(destination))
            return false;
    }
    ReportCopyFailure(destination, reason);
    return false;
}

bool CLocalFile::CommitPreparedCopy(CDataFile* destination, quillon::CPreparedCopy& copy)
{
    if (!destination || AbortedByUser(destination))
        return false;
    std::string reason;
    bool retry = false;
    // A target that holds the source's bytes is touched up through the file itself; a version
    // is named in the folder held for it.
    int folderFd = -1;
    std::string target;
    const auto* local = dynamic_cast<const CLocalFile*>(destination);
    if (copy.GetOutcome() != quillon::CPreparedCopy::Outcome::kSame && local
        && ToSystemPath(destination->GetLocation().GetPath(), target))
        folderFd = local->GetFolderFd(target);
    if (copy.Commit(folderFd, reason, retry)) {
        if (local)
            local->NoteUnkept(copy.GetUnkept());
        return true;
    }
    if (retry)
        return CopyTo(destination, true);
    ReportCopyFailure(destination, reason);
    return false;
}

void CLocalFile::NoteUnkept(const quillon::UnkeptMetadata& unkept) const
{
    if (!unkept.Any())
        return;
    // The destination as the run names it: its root, where this file has one.
    const std::string destination =
        m_pKnownFolder && !m_pKnownFolder->rootPath.empty() ? m_pKnownFolder->rootPath : m_location.GetDriveDir();
    // A change the file system took and shows otherwise has no error to tell.
    const auto why = [](int error) {
        return error == quillon::kShownOtherwise ? std::string() : " (" + quillon::SystemErrorText(error) + ")";
    };
    if (unkept.mode != 0)
        ReportStatusOncePerRun("mode\n" + destination, "Copy",
            "Permissions not kept at " + destination + why(unkept.mode)
                + ": the files there have the permissions the file system gives them");
    if (unkept.time != 0)
        ReportStatusOncePerRun("time\n" + destination, "Copy",
            "Last-write times not kept at " + destination + why(unkept.time)
                + ": the files there have the times the file system gives them");
}

bool CLocalFile::AbortedByUser(CDataFile* destination)
{
    // Looked at before each file, so that a stop ends a run of many files at the next one; a copy
    // under way looks at it between its pieces (see CopyTo).
    if (!RunState::StopRequested.load())
        return false;
    ReportRunStopped(this, destination);
    return true;
}

void CLocalFile::ReportCopyFailure(CDataFile* destination, const std::string& reason)
{
    const std::string detail = "Copy file " + m_location.GetFileName(true) + " to "
        + destination->GetLocationText() + " (" + reason + ")";
    ReportFileError(kErrCopyFile, detail, this, destination);
}
