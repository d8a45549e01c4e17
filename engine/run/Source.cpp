/*
 * The part both transfer ends share. The constructor sets this source as the listener of the
 * operation's filter, so entries the filter refuses are counted as skipped. Close undoes that
 * before it drops the current destination file, the data files and the tree, in that order. A put
 * runs skip, make the destination, check both ends, copy and count, and stops at the first
 * failure. A destination place is built from a base, the file's folder relative to the root, and
 * then the file's name; CPlaces reuses the folder part across files of one folder. The reporting
 * methods pass straight through to the shared transfer reporting.
 */
#include "engine/run/Source.h"

#include "engine/run/TransferReporting.h"
#include "model/tree/MFCObjNode.h"
#include "platform/files/FileInfo.h"

CSource::CSource(const CZemItem& item) : m_item(item)
{
    m_sourceRoot.SetPath(m_item.GetFromPoint().GetLocation());
    m_destinationRoot.SetPath(m_item.GetToPoint().GetLocation());
    m_item.GetTransform().GetFilter().SetListener(this);
}

CSource::~CSource()
{
    // Clears the filter's listener before the source is gone; inside a destructor only this
    // class's Close could run in any case.
    CSource::Close();
}

size_t CSource::GetFileCount() const
{
    return GetCount();
}

void CSource::ForEachFile(const std::function<bool(CDataFile* file)>& visit)
{
    for (CDataFile* file : *this)
        if (!visit(file))
            return;
}

bool CSource::OpenDestination()
{
    return true;
}

void CSource::StartPutAhead(CSource&) {}

bool CSource::PutFile(CDataFile* file)
{
    return PutFileWith(file, false);
}

bool CSource::PutFileWith(CDataFile* file, bool ownCopy)
{
    return PutFileWith(file, [file, ownCopy](CDataFile& destination) {
        // With ownCopy, the file's own (virtual) CopyTo runs; otherwise the qualified call forces
        // the base CDataFile block copy, even when the file's class overrides it.
        return ownCopy ? file->CopyTo(&destination, true) : file->CDataFile::CopyTo(&destination, true);
    });
}

bool CSource::PutFileWith(CDataFile* file, const std::function<bool(CDataFile& destination)>& copy)
{
    if (!file)
        return false;
    // A skipped file needs no more work, so it answers TRUE and the run goes on; ShouldSkip has
    // already counted it where it counts.
    if (ShouldSkip(file))
        return true;
    // The new destination becomes this end's current file, which destroys the one made before it.
    CDataFile* destination = CreateDataFile(file);
    if (!destination)
        return false;
    if (!CheckFiles(file, destination))
        return false;
    if (!copy(*destination))
        return false;
    // Only a finished copy is counted as processed; every earlier failure returns FALSE without a
    // count.
    CountProcessedFile(*file);
    return true;
}

bool CSource::PutFileIntoArchive(CDataFile* file, bool)
{
    return PutFile(file);
}

void CSource::AbandonArchive() {}

bool CSource::IsArchiveWritten() const
{
    return false;
}

void CSource::Close()
{
    m_item.GetTransform().GetFilter().SetListener(nullptr);
    SetCurrentFile(nullptr);
    // The files point into the tree: they go first.
    DeleteAll();
    SetFileTree(nullptr);
}

bool CSource::ShouldSkip(CDataFile* file)
{
    if (!file)
        return true;
    const CFtpPath& location = file->GetLocation();
    // Folders and entries without a path are not files to put, so they are dropped without being
    // counted.
    if ((location.GetFileInfo().attributes & quillon::kAttrDirectory) || location.GetPath().empty())
        return true;
    if (file->IsUnreadableEntry()) {
        CountSkippedFile(file);
        return true;
    }
    return false;
}

bool CSource::ShouldSkipOrExcluded(CDataFile* file)
{
    if (CSource::ShouldSkip(file))
        return true;
    // The extension check runs only after the base skip, so a folder or an unreadable entry is
    // never counted twice.
    if (m_item.GetTransform().GetFilter().IsExcludedExtension(file->GetLocation())) {
        CountSkippedFile(file);
        return true;
    }
    return false;
}

CFtpPath CSource::PlaceBelow(const CFtpPath& base, const CDataFile& file, const CFtpPath& root,
    bool* namedAfterSource)
{
    return PlaceBelow(base, file.GetLocation(), file.GetTreeNode(), root, namedAfterSource);
}

namespace {

// A file below a listed folder, or of a tree of more than one node, is of a copied folder: it
// keeps the folder's own name under the destination.
bool AppendsRootFolder(const CFtpPath& location, CMFCObjNode* node, const CFtpPath& root)
{
    const CObjNode* top = node ? node->GetRoot() : nullptr;
    // For example, a single file given as the root yields a one-node tree whose location equals
    // root: FALSE, and the file lands straight below base. A listed folder has children: TRUE, and
    // root's last folder is added below base.
    return top && (!top->GetChildren().IsEmpty() || location.GetPath() != root.GetPath());
}

// The place below base before the name is set: it depends on the location's drive and folder
// only, not on its name.
CFtpPath FolderBelow(const CFtpPath& base, const CFtpPath& location, bool appendsRootFolder, const CFtpPath& root)
{
    CFtpPath relative(location);
    relative.MakeRelative(root);
    CFtpPath target(base);
    if (appendsRootFolder)
        target.AppendLastFolder(root);
    // Only the folder part of the relative path counts here; NameAfter sets the name later.
    target.AppendFolder(relative);
    return target;
}

void NameAfter(CFtpPath& target, const CFtpPath& location, bool* namedAfterSource)
{
    // A base that already names a file keeps that name; only a target that is just a folder takes
    // the source's name.
    const bool fromFile = target.GetFileName(true).empty();
    if (namedAfterSource)
        *namedAfterSource = fromFile;
    if (fromFile) {
        // The extension keeps its case: "b.TXT" and "b.txt" are two files here.
        const std::string title = location.GetFileName(false);
        const std::string name = location.GetFileName(true);
        target.JoinAsListed(location);
        // The extension is whatever part of the full name follows the title.
        target.SetFileTitleAndExtension(title, name.substr(title.size()));
    }
}

} // namespace

CFtpPath CSource::PlaceBelow(const CFtpPath& base, const CFtpPath& location, CMFCObjNode* node,
    const CFtpPath& root, bool* namedAfterSource)
{
    CFtpPath target = FolderBelow(base, location, AppendsRootFolder(location, node, root), root);
    NameAfter(target, location, namedAfterSource);
    return target;
}

CFtpPath CSource::CPlaces::Place(const CFtpPath& base, const CFtpPath& location, CMFCObjNode* node,
    const CFtpPath& root, bool* namedAfterSource)
{
    const bool appendsRootFolder = AppendsRootFolder(location, node, root);
    // The cached folder is reused only while every input of FolderBelow matches the last call: the
    // same base and root, the same root-folder rule, and a location in the last one's folder.
    if (!m_bKnown || appendsRootFolder != m_bAppendsRootFolder || !location.HasFolderOf(m_location)
        || !root.IsIdentical(m_root) || !base.IsIdentical(m_base)) {
        m_folder = FolderBelow(base, location, appendsRootFolder, root);
        m_base = base;
        m_root = root;
        m_location = location;
        m_bAppendsRootFolder = appendsRootFolder;
        m_bKnown = true;
    }
    CFtpPath target(m_folder);
    // A copy takes its separator at its next rebuild: naming it after the file makes one; a place
    // already named is normalised as the place's own last rebuild left it.
    const bool named = !target.GetFileName(true).empty();
    NameAfter(target, location, namedAfterSource);
    if (named)
        target.Normalize();
    return target;
}

bool CSource::CheckFiles(CDataFile* source, CDataFile* destination)
{
    // Short-circuits: the destination is checked only once the source passes, and a null on either
    // side fails without any call.
    return source && destination && source->CheckSource() && destination->CheckDestination();
}

bool CSource::TracksSrcPoints() const
{
    return false;
}

void CSource::LogStep(int status, const std::string& source, const std::string& destination,
    const std::string& message)
{
    LogTransferStatus(status, source, destination, message);
}

void CSource::ReportEvent(int status, const CDataFile* source, const CDataFile* destination,
    const std::string& message)
{
    ReportFileEvent(status, source, destination, message);
}

void CSource::ReportException(const std::exception& error)
{
    ReportTransferException(error, this);
}

void CSource::ReportError(int code, const std::string& detail)
{
    // Both paths are the roots taken from the operation in the constructor, not those of any one
    // file.
    ReportErrorWithPaths(detail, code, m_sourceRoot.GetPath(), m_destinationRoot.GetPath());
}

void CSource::ReportErrorCode(int code, const std::string& detail, const CDataFile* source,
    const CDataFile* destination)
{
    ReportFileError(code, detail, source, destination);
}

void CSource::OnFilterSkip(const quillon::FolderEntry& hit)
{
    CountSkipped(hit.fullPath);
}

void CSource::AddFile(CDataFile* file)
{
    // The list takes ownership and deletes the file in DeleteAll, which Close calls.
    if (file)
        AddTail(file);
}

void CSource::SetCurrentFile(CDataFile* file)
{
    // Setting the same file again keeps it; any other value, null included, destroys the old file
    // first.
    if (m_pCurrentFile && m_pCurrentFile != file)
        m_pCurrentFile->Destroy();
    m_pCurrentFile = file;
}

void CSource::SetFileTree(CMFCObjNode* root)
{
    // DeleteTree runs only when the root changes, so setting the same tree twice keeps it alive.
    if (m_pFileTree && m_pFileTree != root)
        m_pFileTree->DeleteTree();
    m_pFileTree = root;
}
