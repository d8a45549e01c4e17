#include "engine/ftp/FtpFile.h"

#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/core/ByteBuffer.h"
#include "model/log/LogStatus.h"
#include "platform/text/CaseFold.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <random>

using quillon::CFtpTransport;
using quillon::FtpFileMode;

namespace {

// ".<kind>-<token>-<n>": marks a name as the program's, unique to this process and name.
std::string UniqueEnding(const char* kind)
{
    static const unsigned processToken = std::random_device()();
    static std::atomic<unsigned> counter{0};
    return quillon::StrFormat(".%s-%08x-%u", kind, processToken, counter.fetch_add(1) + 1);
}

// A name beside the target that no user file is likely to hold: hidden, marked as a part, and
// unique to this process and upload. The target's name is cut to its first 200 bytes, never inside
// a UTF-8 sequence, as for the local versions: the whole name then stays below the 255 bytes most
// file systems allow, whenever the server takes the target's own name.
std::string NameBeside(const std::string& folder, const std::string& name, const char* kind)
{
    constexpr size_t kKeep = 200;
    return folder + "." + quillon::CutUtf8(name, kKeep) + UniqueEnding(kind);
}

// The shortest of the names beside a target: the mark alone, whatever the target's name.
std::string ShortestNameBeside(const std::string& folder, const char* kind)
{
    return folder + UniqueEnding(kind);
}

std::string WithReason(const std::string& text, const std::string& reason)
{
    return reason.empty() ? text : text + " (" + reason + ")";
}

// The last failing request was refused by the server for good (a reply of 5xx to it), not lost with
// the connection: another name may be taken where this one was not.
bool RefusedForGood(const CFtpTransport& connection)
{
    const std::string reason = connection.GetErrorText();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return reason.size() >= 3 && reason[0] == '5' && digit(reason[1]) && digit(reason[2]);
}

// A note of the log told once a run, with the server's reply that taught it.
void NoteOncePerRun(const char* key, const std::string& text, const std::string& reply)
{
    if (RunState::NotesGiven.insert(key).second)
        ReportStatus(CLogStatus::kStatus, "Ftp", "Upload", WithReason(text, quillon::TrimAscii(reply)), 2);
}

} // namespace

void CFtpFile::CSide::Names::Add(const std::string& name)
{
    spelt.insert(name);
    folded.insert(quillon::CaseFoldKey(name));
}

void CFtpFile::CSide::AddFolder(const std::string& folder, const std::set<std::string>* names)
{
    m_folders.insert(folder);
    if (!names)
        return;
    Names& known = m_names[folder];
    known = Names();
    for (const std::string& name : *names)
        known.Add(name);
}

bool CFtpFile::CSide::HoldsName(const std::string& folder, const std::string& name, bool& holds) const
{
    const auto found = m_names.find(folder);
    if (found == m_names.end())
        return false;
    holds = found->second.spelt.count(name) != 0;
    return true;
}

bool CFtpFile::CSide::MayHoldName(const std::string& folder, const std::string& name) const
{
    // Two names that fold alike always share a key; two that share one by chance only make a new
    // file that file's error.
    const auto found = m_names.find(folder);
    return found == m_names.end() || found->second.folded.count(quillon::CaseFoldKey(name)) != 0;
}

void CFtpFile::CSide::AddName(const std::string& folder, const std::string& name)
{
    const auto found = m_names.find(folder);
    if (found != m_names.end())
        found->second.Add(name);
}

void CFtpFile::CSide::SetFolderAtHand(const std::string& folder)
{
    if (folder == m_folderAtHand)
        return;
    m_folderAtHand = folder;
    m_madeFolders.clear();
}

void CFtpFile::CSide::AddMadeFolder(const std::string& folder)
{
    m_madeFolders.push_back(folder);
}

void CFtpFile::CSide::RemoveEmptyFoldersMade(CFtpTransport* connection)
{
    std::vector<std::string> made;
    made.swap(m_madeFolders);
    if (!connection)
        return;
    TakeConnection(nullptr);
    // Each one holds the next: one that stays, because it holds something or the connection is
    // gone, is in every one around it.
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
        if (!connection->RemoveDirectory(*folder))
            return;
        m_folders.erase(*folder);
        m_names.erase(*folder);
    }
}

void CFtpFile::CSide::TakeConnection(CFtpFile* file)
{
    // The transport moves one file at a time and sends no command while it does: a file left
    // open (its destination could not be opened) would block every file after it.
    if (m_pHolder && m_pHolder != file)
        m_pHolder->Discard();
    m_pHolder = file;
}

void CFtpFile::CSide::LetGo(const CFtpFile* file)
{
    if (m_pHolder == file)
        m_pHolder = nullptr;
}

void CFtpFile::CSide::Forget()
{
    m_renames = Renames::Unknown;
    m_folders.clear();
    m_names.clear();
    m_folderAtHand.clear();
    m_madeFolders.clear();
    m_pHolder = nullptr;
}

CFtpFile::CFtpFile(CMFCObjNode* node, CFtpTransport* connection, CSide* side)
    : CDataFile(node), m_pConnection(connection), m_pSide(side)
{
}

CFtpFile::CFtpFile(const CFtpPath& location, CFtpTransport* connection, CSide* side)
    : CDataFile(location), m_pConnection(connection), m_pSide(side)
{
}

CFtpFile::~CFtpFile()
{
    try {
        Discard();
    } catch (const std::exception&) {
        // Only memory can run out here; the transfer is dropped with the connection's next request.
    }
    if (m_pSide)
        m_pSide->LetGo(this);
}

void CFtpFile::Destroy()
{
    delete this;
}

std::string CFtpFile::GetRemoteFolder() const
{
    return m_location.GetFtpDir();
}

std::string CFtpFile::GetRemotePath() const
{
    return GetRemoteFolder() + m_location.GetFileName(true);
}

bool CFtpFile::IsOpen() const
{
    return m_bOpen && m_pConnection && m_pConnection->IsFileOpen();
}

bool CFtpFile::ReportMissingConnection()
{
    ReportTransferError("Ftp connection is missing", kErrConnect);
    return false;
}

bool CFtpFile::EnterFolder(const std::string& folder, bool withNames)
{
    if (!m_pConnection->SetCurrentDirectory(folder))
        return false;
    if (!withNames) {
        m_pSide->AddFolder(folder, nullptr);
        return true;
    }
    // One listing per folder tells which targets replace a file: those step aside on a server that
    // renames onto no existing name.
    quillon::FtpListing listing;
    if (!m_pConnection->ListFolder(folder, listing)) {
        m_pSide->AddFolder(folder, nullptr);
        return true;
    }
    // Files only: an upload onto the name of a folder is refused by the server, never moved aside.
    std::set<std::string> names;
    for (const quillon::FolderEntry& entry : listing.entries) {
        if (!entry.isFolder)
            names.insert(entry.name);
    }
    m_pSide->AddFolder(folder, &names);
    return true;
}

void CFtpFile::LearnRenames(const std::string& folder, const std::string& name)
{
    if (m_pSide->GetRenames() != CSide::Renames::Unknown)
        return;
    const std::string probe = NameBeside(folder, name, "probe");
    if (!m_pConnection->OpenFile(probe, FtpFileMode::Write))
        return; // the upload itself tells what is wrong; it goes to a temporary name
    if (!m_pConnection->CloseFile()) {
        m_pConnection->RemoveFile(probe);
        return;
    }
    const std::string renamed = NameBeside(folder, name, "probe");
    if (m_pConnection->RenameFile(probe, renamed)) {
        m_pSide->SetRenames(CSide::Renames::Work);
        m_pConnection->RemoveFile(renamed);
        return;
    }
    // Only the server's refusal (a permanent negative reply) says so; a connection that failed
    // asks again with the next file.
    const std::string reply = m_pConnection->GetLastResponse();
    m_pConnection->RemoveFile(probe);
    if (reply.empty() || reply[0] != '5')
        return;
    m_pSide->SetRenames(CSide::Renames::Refused);
    ReportStatus(CLogStatus::kStatus, "Ftp", "Upload",
        WithReason("The server does not rename files: uploads to " + folder
                + " go straight to their names, over any file there, and one cut off is removed again, with the "
                  "file it was replacing",
            quillon::TrimAscii(reply)),
        2);
}

bool CFtpFile::CheckSource()
{
    if (!m_pConnection || !m_pSide)
        return ReportMissingConnection();
    const std::string folder = GetRemoteFolder();
    try {
        m_pSide->TakeConnection(this);
        if (m_pSide->KnowsFolder(folder) || EnterFolder(folder, false))
            return true;
        ReportErrorWithPaths("Unable connect to source: " + folder, kErrConnect, folder, "");
        return false;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CFtpFile::CheckDestination()
{
    if (!m_pConnection || !m_pSide)
        return ReportMissingConnection();
    const std::string folder = GetRemoteFolder();
    try {
        m_pSide->TakeConnection(this);
        m_pSide->SetFolderAtHand(folder);
        if (m_pSide->KnowsFolder(folder) || EnterFolder(folder, true))
            return true;
        // Level by level from the top: each one is entered where it exists, created otherwise.
        std::string level = "/";
        size_t start = 0;
        while (start < folder.size()) {
            size_t stop = folder.find('/', start);
            if (stop == std::string::npos)
                stop = folder.size();
            const std::string name = folder.substr(start, stop - start);
            start = stop + 1;
            if (name.empty())
                continue;
            level += name + "/";
            const bool last = level.size() >= folder.size();
            if (m_pSide->KnowsFolder(level) || EnterFolder(level, last))
                continue;
            if (!m_pConnection->CreateDirectory(level)) {
                ReportErrorWithPaths("Unable connect to destination: " + level, kErrConnect, "", level);
                return false;
            }
            m_pSide->AddMadeFolder(level);
            const std::set<std::string> none;
            m_pSide->AddFolder(level, &none);
        }
        return true;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CFtpFile::Open(int mode)
{
    Discard();
    if (!m_pConnection || !m_pSide)
        return ReportMissingConnection();
    const bool writing = IsWriteMode(mode);
    const std::string path = GetRemotePath();
    try {
        m_pSide->TakeConnection(this);
        m_strUploadPath = path;
        m_bReplacesFile = false;
        bool unheld = false;
        if (writing) {
            bool exists = true;
            const std::string folder = GetRemoteFolder();
            const std::string name = m_location.GetFileName(true);
            const bool known = m_pSide->HoldsName(folder, name, exists);
            m_bReplacesFile = known && exists;
            unheld = !m_pSide->MayHoldName(folder, name);
            LearnRenames(folder, name);
            if (m_pSide->GetRenames() != CSide::Renames::Refused)
                m_strUploadPath = NameBeside(folder, name, "part");
        }
        bool opened = m_pConnection->OpenFile(m_strUploadPath, writing ? FtpFileMode::Write : FtpFileMode::Read);
        if (!opened && writing && m_strUploadPath != path)
            opened = OpenAfterRefusal(path, unheld);
        if (opened) {
            m_bOpen = true;
            m_bWriting = writing;
            return true;
        }
        const std::string reason = m_pConnection->GetErrorText();
        // A name the server refuses is that file's error, and the run goes on with the others; a
        // connection that fails is the destination's.
        if (writing)
            ReportErrorWithPaths(WithReason("Fail to open Ftp file for write: " + path, reason),
                RefusedForGood(*m_pConnection) ? kErrCopyFile : kErrWriteAccess, "", path);
        else
            ReportErrorWithPaths(WithReason("Fail to open Ftp file for read: " + path, reason), kErrReadAccess, path,
                "");
        m_pSide->LetGo(this);
        return false;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CFtpFile::OpenAfterRefusal(const std::string& path, bool unheld)
{
    // A connection that failed fails the file; only the server's refusal may be about the name.
    if (!RefusedForGood(*m_pConnection))
        return false;
    const std::string refusal = m_pConnection->GetErrorText();
    const std::string shortest = ShortestNameBeside(GetRemoteFolder(), "part");
    if (m_pConnection->OpenFile(shortest, FtpFileMode::Write)) {
        m_strUploadPath = shortest;
        NoteOncePerRun("ftp: shortest temporary names",
            "The server refuses temporary names longer than the files' own: those go through the shortest "
            "temporary name instead (the first: " + path + ")",
            refusal);
        return true;
    }
    // Refused again, so not for the length. A file on the server is only ever replaced by a whole
    // upload renamed over it: it stays as it is. A file not there yet loses nothing to an upload
    // straight to its name, whose cut-off part is removed again; so the name must be held in no
    // case, as the listing showed and the server does not gainsay now (a file may have come since,
    // and a listing may leave some names out). The refusal stays the reason given for a file held.
    if (!unheld || !RefusedForGood(*m_pConnection) || m_pConnection->ConfirmsFile(path)
        || !m_pConnection->OpenFile(path, FtpFileMode::Write))
        return false;
    m_strUploadPath = path;
    NoteOncePerRun("ftp: straight to new names",
        "The server refuses the temporary names of uploads: new files go straight to their names (the first: " + path
            + "), one cut off is removed again, and a file already there is not written over",
        refusal);
    return true;
}

bool CFtpFile::Read(CByteBuffer& block)
{
    block.SetUsed(0);
    if (!IsOpen() || m_bWriting)
        return false;
    size_t got = 0;
    if (!m_pConnection->ReadFile(block.GetData(), block.GetSize(), got)) {
        const std::string path = GetRemotePath();
        ReportErrorWithPaths(WithReason("Fail to read Ftp file: " + path, m_pConnection->GetErrorText()),
            kErrReadAccess, path, "");
        Discard();
        return false;
    }
    block.SetUsed(std::min(got, block.GetSize()));
    return true;
}

bool CFtpFile::Write(const CByteBuffer& block)
{
    if (!IsOpen() || !m_bWriting)
        return false;
    if (m_pConnection->WriteFile(block.GetData(), block.GetUsed()))
        return true;
    m_strFailure = m_pConnection->GetErrorText();
    return false;
}

bool CFtpFile::Close()
{
    if (!m_bOpen)
        return true;
    const bool writing = m_bWriting;
    const bool finished = m_pConnection->CloseFile();
    if (!writing) {
        EndTransfer();
        return finished;
    }
    if (!finished) {
        m_strFailure = m_pConnection->GetErrorText();
        RemovePartial();
        EndTransfer();
        return false;
    }
    const std::string path = GetRemotePath();
    bool placed = m_strUploadPath == path || m_pConnection->RenameFile(m_strUploadPath, path);
    if (!placed) {
        m_strFailure = m_pConnection->GetErrorText();
        // Some servers rename onto no existing name: a file known to be there steps aside first,
        // and comes back when the new one cannot take its place.
        const std::string aside = NameBeside(GetRemoteFolder(), m_location.GetFileName(true), "old");
        if (m_bReplacesFile && m_pConnection->RenameFile(path, aside)) {
            placed = m_pConnection->RenameFile(m_strUploadPath, path);
            if (placed)
                m_pConnection->RemoveFile(aside);
            else
                m_pConnection->RenameFile(aside, path);
        }
        if (!placed)
            RemovePartial();
    }
    if (placed)
        m_pSide->AddName(GetRemoteFolder(), m_location.GetFileName(true));
    EndTransfer();
    return placed;
}

void CFtpFile::Discard()
{
    if (!m_bOpen)
        return;
    // Ending the transfer is all the transport can do; a cut upload is then removed again.
    m_pConnection->CloseFile();
    if (m_bWriting)
        RemovePartial();
    EndTransfer();
}

void CFtpFile::RemovePartial()
{
    m_pConnection->RemoveFile(m_strUploadPath);
}

void CFtpFile::EndTransfer()
{
    m_bOpen = false;
    m_bWriting = false;
    if (m_pSide)
        m_pSide->LetGo(this);
}

void CFtpFile::ReportWriteFailure(const CDataFile* source)
{
    const std::string path = GetRemotePath();
    ReportFileError(kErrWriteAccess, WithReason("Fail to write Ftp file: " + path, m_strFailure), source, this);
}
