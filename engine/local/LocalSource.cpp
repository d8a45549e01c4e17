#include "engine/local/LocalSource.h"

#include "engine/local/LocalFile.h"
#include "engine/local/NetworkShare.h"
#include "engine/run/TargetPaths.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/location/FolderWalk.h"
#include "model/tree/MFCObjNode.h"

CLocalSource::CLocalSource(const CZemItem& item) : CSource(item) {}

CLocalSource::~CLocalSource() = default;

bool CLocalSource::Enumerate()
{
    if (!m_sourceRoot.Exists() && m_sourceRoot.IsUncPath() && !ConnectNetworkShare(m_sourceRoot, *this))
        return false;
    if (!m_sourceRoot.Exists()) {
        ReportError(kErrConnect, "Source does not exists");
        return false;
    }
    auto* root = new CMFCObjNode("ROOT", 0);
    root->GetLocation().CopyFrom(m_sourceRoot);
    SetFileTree(root);
    m_listed.clear();
    WalkFolderTree(m_sourceRoot.GetPath(), &m_item.GetTransform().GetFilter(), CObjNode::kMaxDepth,
        [this](const quillon::FolderEntry& entry, int) {
            m_listed.push_back({entry.fullPath, entry.info, entry.isFolder, entry.isRegularFile && !entry.isSymlink});
            return true;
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
        location.SetFromFind(hit);
        CLocalFile file(root, location);
        file.SetListedAsPlainFile(listed.isPlainFile);
        if (!visit(&file))
            return;
    }
}

void CLocalSource::Close()
{
    m_listed.clear();
    m_listed.shrink_to_fit();
    CSource::Close();
}

bool CLocalSource::OpenDestination()
{
    m_knownFolder = CLocalFile::KnownFolder();
    if (m_destinationRoot.FolderExists())
        return true;
    if (m_destinationRoot.IsUncPath()) {
        if (!ConnectNetworkShare(m_destinationRoot, *this))
            return false;
        if (m_destinationRoot.FolderExists())
            return true;
    }
    ReportError(kErrConnect, "Destination does not exists");
    return false;
}

bool CLocalSource::PutFile(CDataFile* file)
{
    return PutFileWith(file, true);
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
    const CFtpPath root = file->GetTreeRootPath();
    if (root.GetPath().empty()) {
        ReportErrorCode(kErrConnect, "Source root is missing", file, nullptr);
        return nullptr;
    }
    bool namedAfterSource = false;
    const CFtpPath target = PlaceBelow(m_destinationRoot, *file, root, &namedAfterSource);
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
