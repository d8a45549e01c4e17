#include "engine/local/LocalSource.h"

#include "engine/local/LocalFile.h"
#include "engine/local/NetworkShare.h"
#include "engine/local/TargetPaths.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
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
    root->AddFolderContents(m_sourceRoot.GetPath(), &m_item.GetTransform().GetFilter());
    root->ForEach(
        [this](CObjNode* node, void*) {
            if (auto* shown = dynamic_cast<CMFCObjNode*>(node))
                AddFile(new CLocalFile(shown));
        },
        nullptr);
    return true;
}

bool CLocalSource::OpenDestination()
{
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
    const CFtpPath target = PlaceBelow(m_destinationRoot, *file, root);
    if (!StaysUnderFolder(m_destinationRoot.GetDriveDir(), target.GetPath())) {
        ReportErrorCode(kErrCopyFile, kUnsafeFileNameText + file->GetLocation().GetPath(), file, nullptr);
        return nullptr;
    }
    auto* destination = new CLocalFile(target);
    SetCurrentFile(destination);
    return destination;
}
