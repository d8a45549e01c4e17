#include "engine/local/LocalSource.h"

#include "engine/local/LocalCopyTask.h"
#include "engine/local/LocalFile.h"
#include "engine/local/NetworkShare.h"
#include "engine/run/PutAhead.h"
#include "engine/run/RunState.h"
#include "engine/run/TargetPaths.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/location/FilePath.h"
#include "model/location/FolderWalk.h"
#include "model/tree/MFCObjNode.h"
#include "platform/files/FolderBeneath.h"
#include "platform/system/OpenFiles.h"
#include "platform/text/StrUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace {

// Threads that copy ahead, and how far ahead they may be: files, bytes. Each file made ahead and
// not yet taken holds at most three descriptors (its version, and its source folder's and its
// target folder's, each shared with the other files of that folder), and a thread at work two
// more (the source, the target it compares).
constexpr unsigned kCopyThreads = 4;
constexpr size_t kFilesAhead = 256;
constexpr uint64_t kBytesAhead = uint64_t(64) << 20;
constexpr size_t kDescriptorsPerFile = 3;
constexpr size_t kDescriptorsPerThread = 2;
// The share of the descriptors the process may still open that the copies ahead may hold: the
// file at hand, the log and the rest of the program need theirs. Below a few per thread the files
// are put one at a time.
constexpr size_t kDescriptorShare = 4;
constexpr size_t kFewestDescriptorsPerThread = 8;
// A listing this short is copied on the run's thread alone.
constexpr size_t kFewestFilesAhead = 2;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// TRUE when the file system shows the file at path under one number whatever the case it is
// looked up in: asked with a letter of its name in the other ASCII case, which every file system
// that ignores case reads as the same name.
bool NumbersFilesForGood(const std::string& path, const struct stat& info)
{
    std::string other = path;
    const size_t nameAt = other.rfind('/') + 1;
    for (size_t at = other.size(); at > nameAt; --at) {
        char& c = other[at - 1];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            c = char(c ^ 0x20);
            struct stat otherInfo {};
            return ::lstat(other.c_str(), &otherInfo) == 0 && SameFile(info, otherInfo);
        }
    }
    return false;
}

// TRUE when the file system reads target as the file put under other, a name that folds alike.
bool ReadsAsOneFile(const std::string& target, const std::string& other)
{
    struct stat info {};
    struct stat otherInfo {};
    if (::lstat(target.c_str(), &info) != 0 || ::lstat(other.c_str(), &otherInfo) != 0)
        return false;
    if (SameFile(info, otherInfo))
        return true;
    // Two numbers are two files, unless the file system numbers a file by the name it was looked
    // up by (FUSE drivers of names, as exfat-fuse). There two files stand in their folder's listing
    // under both names as they are, at a piece where the two paths differ; where that cannot be
    // seen (a name not listed as it is: a driver that lists names in lower case, or the first
    // file's entry kept under an older spelling), they are taken as one: the second file is
    // refused rather than put over the first.
    if (NumbersFilesForGood(other, otherInfo))
        return false;
    // Both are absolute, with as many pieces: "/" folds only as itself.
    size_t at = 0;
    size_t targetAt = 0;
    for (;;) {
        const size_t end = other.find('/', at);
        const size_t targetEnd = target.find('/', targetAt);
        const std::string_view piece = std::string_view(other).substr(at, end == std::string::npos ? end : end - at);
        const std::string_view targetPiece =
            std::string_view(target).substr(targetAt, targetEnd == std::string::npos ? targetEnd : targetEnd - targetAt);
        if (piece != targetPiece) {
            std::vector<quillon::FolderEntry> entries;
            if (!quillon::ListFolder(at > 1 ? other.substr(0, at - 1) : std::string("/"), entries))
                return true;
            const auto listed = [&entries](std::string_view name) {
                return std::any_of(entries.begin(), entries.end(),
                    [name](const quillon::FolderEntry& entry) { return entry.name == name; });
            };
            if (listed(piece) && listed(targetPiece))
                return false;
        }
        if (end == std::string::npos || targetEnd == std::string::npos)
            break;
        at = end + 1;
        targetAt = targetEnd + 1;
    }
    return true;
}

} // namespace

CLocalSource::CLocalSource(const CZemItem& item) : CSource(item) {}

CLocalSource::~CLocalSource()
{
    EndPutAhead();
}

bool CLocalSource::Enumerate()
{
    if (!m_sourceRoot.Exists() && m_sourceRoot.IsUncPath() && !ConnectNetworkShare(m_sourceRoot, *this))
        return false;
    if (!m_sourceRoot.Exists()) {
        ReportError(kErrConnect, "Source does not exists: " + m_sourceRoot.GetPath());
        return false;
    }
    auto* root = new CMFCObjNode("ROOT", 0);
    root->GetLocation().CopyFrom(m_sourceRoot);
    SetFileTree(root);
    m_listed.clear();
    // Folders are listed on a few threads ahead of this one; the entries come here in walk order.
    WalkFolderTreeOnThreads(m_sourceRoot.GetPath(), &m_item.GetTransform().GetFilter(), CObjNode::kMaxDepth,
        [this](quillon::FolderEntry& entry, int) {
            m_listed.push_back(
                {std::move(entry.fullPath), entry.info, entry.isFolder, entry.isRegularFile && !entry.isSymlink});
        },
        // A folder left out is an error of the run, which goes on with the rest.
        [this](const std::string& folder, const std::string& reason) {
            ReportErrorWithPaths("Cannot list folder: " + folder + " (" + reason + ")", kErrReadAccess, folder,
                m_destinationRoot.GetPath());
        });
    m_listed.shrink_to_fit();
    return true;
}

size_t CLocalSource::GetFileCount() const
{
    return GetFileTree() ? m_listed.size() + 1 : GetCount();
}

void CLocalSource::ForEachFile(const std::function<bool(CDataFile* file)>& visit)
{
    CMFCObjNode* root = GetFileTree();
    if (!root) {
        CSource::ForEachFile(visit);
        return;
    }
    {
        CLocalFile file(root);
        if (!visit(&file))
            return;
    }
    quillon::FolderEntry hit;
    for (const ListedEntry& listed : m_listed) {
        hit.fullPath = listed.path;
        hit.info = listed.info;
        hit.isFolder = listed.isFolder;
        CFtpPath location;
        location.SetFromListing(hit);
        CLocalFile file(root, location);
        file.SetListedAsPlainFile(listed.isPlainFile);
        file.SetListIndex(size_t(&listed - m_listed.data()) + 1);
        if (!visit(&file))
            return;
    }
}

void CLocalSource::Close()
{
    EndPutAhead();
    // A stop may come before the first file of a folder the run made lands there: the run leaves
    // no empty folder of its own behind.
    if (RunState::StopRequested.load())
        CLocalFile::RemoveEmptyFoldersMade(m_knownFolder);
    m_put.Clear();
    m_knownFolder = CLocalFile::KnownFolder();
    m_root.Close();
    m_listed.clear();
    m_listed.shrink_to_fit();
    CSource::Close();
}

bool CLocalSource::OpenDestination()
{
    m_put.Clear();
    m_knownFolder = CLocalFile::KnownFolder();
    m_root.Close();
    if (m_destinationRoot.FolderExists())
        return HoldRoot();
    if (m_destinationRoot.IsUncPath()) {
        if (!ConnectNetworkShare(m_destinationRoot, *this))
            return false;
        if (m_destinationRoot.FolderExists())
            return HoldRoot();
    }
    ReportError(kErrConnect, "Destination does not exists: " + m_destinationRoot.GetPath());
    return false;
}

bool CLocalSource::HoldRoot()
{
    // The root is the user's choice, links and all; below it nothing is followed.
    std::string folder;
    if (ToSystemPath(m_destinationRoot.GetDriveDir(), folder))
        m_root.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_root.IsOpen()) {
        ReportError(kErrConnect, "Destination does not exists: " + m_destinationRoot.GetPath());
        return false;
    }
    m_knownFolder.rootFd = m_root.Get();
    m_knownFolder.rootPath = folder;
    m_knownFolder.rootName = m_destinationRoot.GetPath();
    return true;
}

std::shared_ptr<const quillon::CCopyFolder> CLocalSource::OpenAheadFolder(const std::string& targetPath) const
{
    // Not made here: a folder that is not there yet is the put's to make and report.
    std::string relative;
    quillon::FolderBeneath folder;
    const size_t slash = targetPath.rfind('/');
    if (!m_root.IsOpen() || slash == std::string::npos
        || !quillon::RelativeBelow(m_knownFolder.rootPath, targetPath.substr(0, slash + 1), relative)
        || !quillon::OpenFolderBeneath(m_root.Get(), relative, false, folder))
        return nullptr;
    return std::make_shared<const quillon::CCopyFolder>(std::move(folder.fd));
}

void CLocalSource::StartPutAhead(CSource& from)
{
    EndPutAhead();
    const auto* local = dynamic_cast<const CLocalSource*>(&from);
    if (!local || !local->GetFileTree() || local->m_listed.size() < kFewestFilesAhead)
        return;
    std::string folder;
    if (!ToSystemPath(m_destinationRoot.GetDriveDir(), folder))
        return;
    const size_t descriptors = quillon::FreeDescriptors() / kDescriptorShare;
    const unsigned threads = unsigned(std::min<size_t>(kCopyThreads, descriptors / kFewestDescriptorsPerThread));
    if (threads == 0)
        return;
    const size_t filesAhead =
        std::min(kFilesAhead, (descriptors - threads * kDescriptorsPerThread) / kDescriptorsPerFile);
    m_staging = std::make_unique<quillon::CCopyFolder>(
        quillon::CUniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (m_staging->Get() < 0) {
        m_staging.reset();
        return;
    }
    m_pAheadFrom = local;
    m_aheadNext = 0;
    // Every listed file may be put.
    m_put.Reserve(local->m_listed.size());
    m_aheadFolder = AheadFolder();
    m_bReplacedAhead = false;
    m_pAhead = std::make_unique<CPutAhead>(threads, filesAhead, kBytesAhead, &RunState::StopRequested);
}

bool CLocalSource::FeedPutAhead()
{
    if (m_aheadNext >= m_pAheadFrom->m_listed.size() || !m_pAhead->WantsMore())
        return true;
    const std::vector<ListedEntry>& listed = m_pAheadFrom->m_listed;
    CMFCObjNode* root = m_pAheadFrom->GetFileTree();
    const CFtpPath& rootPath = root->GetLocation();
    quillon::FolderEntry hit;
    while (m_aheadNext < listed.size() && m_pAhead->HasRoom()) {
        const ListedEntry& entry = listed[m_aheadNext++];
        if (!entry.isPlainFile)
            continue;
        const size_t slash = entry.path.rfind('/');
        const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
        const std::string name = entry.path.substr(nameAt);
        // The files of one folder land in one folder, under their own names: the first one is
        // placed as CreateDataFile places it, the others beside it. A name the path texts might
        // read otherwise is placed in full.
        const bool plainName = !name.empty() && name.find_first_of("\\:") == std::string::npos;
        if (!plainName || nameAt != m_aheadFolder.source.size()
            || entry.path.compare(0, nameAt, m_aheadFolder.source) != 0) {
            m_aheadFolder = AheadFolder();
            hit.fullPath = entry.path;
            hit.info = entry.info;
            hit.isFolder = false;
            CFtpPath location;
            location.SetFromListing(hit);
            bool namedAfterSource = false;
            const CFtpPath target = PlaceBelow(m_destinationRoot, location, root, rootPath, &namedAfterSource);
            std::string sourcePath;
            std::string targetPath;
            if (!namedAfterSource || !StaysUnderFolder(m_destinationRoot.GetDriveDir(), target.GetPath())
                || !ToSystemPath(location.GetPath(), sourcePath) || !ToSystemPath(target.GetPath(), targetPath))
                continue;
            std::shared_ptr<const quillon::CCopyFolder> targetFolder = OpenAheadFolder(targetPath);
            std::shared_ptr<const quillon::CCopyFolder> sourceFolder;
            if (plainName && sourcePath.ends_with("/" + name) && targetPath.ends_with("/" + name)) {
                m_aheadFolder.source = entry.path.substr(0, nameAt);
                m_aheadFolder.sourcePath = sourcePath.substr(0, sourcePath.size() - name.size());
                m_aheadFolder.targetPath = targetPath.substr(0, targetPath.size() - name.size());
                // Opened by the first worker to read from it.
                sourceFolder = std::make_shared<const quillon::CCopyFolder>(m_aheadFolder.sourcePath);
                m_aheadFolder.sourceFolder = sourceFolder;
                m_aheadFolder.targetFolder = targetFolder;
            }
            m_pAhead->Add(std::make_unique<CLocalCopyTask>(m_aheadNext, entry.info.GetSize(), std::move(sourcePath),
                name, std::move(targetPath), std::move(sourceFolder), std::move(targetFolder), *m_staging));
            continue;
        }
        std::string sourcePath = m_aheadFolder.sourcePath + name;
        std::string targetPath = m_aheadFolder.targetPath + name;
        if (!quillon::PathWithinLimits(sourcePath) || !quillon::PathWithinLimits(targetPath))
            continue;
        m_pAhead->Add(std::make_unique<CLocalCopyTask>(m_aheadNext, entry.info.GetSize(), std::move(sourcePath), name,
            std::move(targetPath), m_aheadFolder.sourceFolder, m_aheadFolder.targetFolder, *m_staging));
    }
    if (m_pAhead->Go())
        return true;
    // No thread to be had: the files are put as without the look-ahead, nothing of it reported.
    m_pAhead.reset();
    return false;
}

std::unique_ptr<CLocalCopyTask> CLocalSource::TakePreparedCopy(const CDataFile* file)
{
    const auto* local = dynamic_cast<const CLocalFile*>(file);
    if (!m_pAhead || !local || local->GetListIndex() == SIZE_MAX)
        return nullptr;
    const size_t index = local->GetListIndex();
    if (!FeedPutAhead())
        return nullptr;
    // Tasks of files that were not put (none in the run's loop) are undone on the way. While the
    // run waits for a copy, the window hears how far it got and handles its events.
    std::optional<CFileProgress> waited;
    size_t waitedFor = SIZE_MAX;
    std::unique_ptr<CPutAhead::CTask> task = m_pAhead->Take(index, [&](const CPutAhead::CTask& oldest) {
        const auto& copy = static_cast<const CLocalCopyTask&>(oldest);
        if (waitedFor != copy.GetIndex()) {
            waitedFor = copy.GetIndex();
            waited.emplace(copy.GetBytes());
        }
        waited->GoOn(copy.GetBytesCopied());
    });
    if (m_pAhead->IsHalted()) {
        // A worker ran short of descriptors or disk room: what the later files' copies hold is
        // given back before this one is put (the usual way, unless its copy was made whole), and
        // the rest are put one at a time, as they would be without the look-ahead.
        m_pAhead.reset();
    } else {
        // The workers keep going while this file is put.
        FeedPutAhead();
    }
    return std::unique_ptr<CLocalCopyTask>(static_cast<CLocalCopyTask*>(task.release()));
}

void CLocalSource::EndPutAhead()
{
    m_pPrepared.reset();
    m_pAhead.reset();
    m_pAheadFrom = nullptr;
    // The replacements were flushed before they were renamed; their folders once for all of them,
    // so that the renames last too.
    if (m_bReplacedAhead && m_staging)
        ::syncfs(m_staging->Get());
    m_bReplacedAhead = false;
    m_staging.reset();
}

bool CLocalSource::PutFile(CDataFile* file)
{
    m_pPrepared = TakePreparedCopy(file);
    if (m_pPrepared && m_pPrepared->GetCopy().GetOutcome() == quillon::CPreparedCopy::Outcome::kNotPrepared)
        m_pPrepared.reset();
    // Made ahead for this file: a local one.
    CLocalFile* local = m_pPrepared ? static_cast<CLocalFile*>(file) : nullptr;
    const int errorsBefore = RunState::ErrorCount;
    if (local)
        local->SetPreparedEntry(m_pPrepared->GetCopy().GetSourceInfo());
    const bool put = PutFileWith(file, [&](CDataFile& destination) {
        // Two names of one folder that differ only by case are one file where the destination
        // ignores case: the second is refused, the first stays.
        std::string putAlready;
        const bool known = ToSystemPath(destination.GetLocation().GetPath(), m_target);
        if (known && IsPutUnderOtherCase(m_target, putAlready)) {
            ReportFileError(kErrCopyFile,
                "Copy file " + file->GetLocation().GetFileName(true) + " to " + destination.GetLocationText()
                    + " (a file of the same name in other case was put already: " + putAlready + ")",
                file, &destination);
            return false;
        }
        bool copied = false;
        if (!local) {
            copied = file->CopyTo(&destination, true);
        } else if (!IsSystemPathOf(local->GetLocation().GetPath(), m_pPrepared->GetSourcePath())
            || !IsSystemPathOf(destination.GetLocation().GetPath(), m_pPrepared->GetTargetPath())) {
            // Made ahead from this file for the place the put chose, or not used.
            copied = local->CopyTo(&destination, true);
        } else {
            const bool replaces = m_pPrepared->GetCopy().GetOutcome() == quillon::CPreparedCopy::Outcome::kReplacement;
            copied = local->CommitPreparedCopy(&destination, m_pPrepared->GetCopy());
            m_bReplacedAhead = m_bReplacedAhead || (copied && replaces);
        }
        if (copied && known)
            m_put.Remember(m_target);
        return copied;
    });
    // What the copy still holds is closed by a worker.
    if (m_pAhead && m_pPrepared)
        m_pAhead->Retire(std::move(m_pPrepared));
    m_pPrepared.reset();
    // A file that failed because the destination went away is its last: the run stops there, on
    // a line that says so, not on one failure after another.
    if (!put && RunState::ErrorCount != errorsBefore && RunState::LastErrorCode != kErrAbortedByUser
        && CLocalFile::IsDestinationGone(m_knownFolder))
        CLocalFile::ReportDestinationGone(m_knownFolder);
    return put;
}

bool CLocalSource::IsPutUnderOtherCase(const std::string& target, std::string& putAlready)
{
    m_put.LookUp(target, m_putEarlier);
    for (const std::string& earlier : m_putEarlier) {
        if (earlier != target && ReadsAsOneFile(target, earlier)) {
            putAlready = earlier;
            return true;
        }
    }
    return false;
}

bool CLocalSource::ShouldSkip(CDataFile* file)
{
    return ShouldSkipOrExcluded(file);
}

CDataFile* CLocalSource::CreateDataFile(CDataFile* file)
{
    SetCurrentFile(nullptr);
    if (!file)
        return nullptr;
    const CFtpPath& root = file->GetTreeRootPath();
    if (root.GetPath().empty()) {
        ReportErrorCode(kErrConnect, "Source root is missing", file, nullptr);
        return nullptr;
    }
    bool namedAfterSource = false;
    const CFtpPath target =
        m_places.Place(m_destinationRoot, file->GetLocation(), file->GetTreeNode(), root, &namedAfterSource);
    if (!StaysUnderFolder(m_destinationRoot.GetDriveDir(), target.GetPath())) {
        ReportErrorCode(kErrCopyFile, kUnsafeFileNameText + file->GetLocation().GetPath(), file, nullptr);
        return nullptr;
    }
    auto* destination = new CLocalFile(target);
    destination->SetKnownFolder(&m_knownFolder);
    destination->SetNamedAfterSource(namedAfterSource);
    SetCurrentFile(destination);
    return destination;
}
