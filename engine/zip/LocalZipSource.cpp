#include "engine/zip/LocalZipSource.h"

#include "engine/job/Tansform.h"
#include "engine/run/TargetPaths.h"
#include "engine/run/TransferErrors.h"
#include "engine/zip/LocalZipFile.h"
#include "engine/zip/ZipException.h"
#include "platform/files/FileInfo.h"
#include "platform/versions/ReplacementFile.h"

#include <algorithm>
#include <cerrno>

bool MakeEntryName(const CFtpPath& file, const CFtpPath& root, std::string& name)
{
    CFtpPath relative(file);
    relative.MakeRelative(root);
    std::string folder = relative.GetDir();
    // A listed name's "\\" is a byte of it (Info-ZIP and zipfile read it so from an archive made on
    // Unix); a path of another kind writes it for "/".
    if (!relative.IsAsListed())
        std::replace(folder.begin(), folder.end(), '\\', '/');
    folder.erase(0, folder.find_first_not_of('/'));
    name = folder + relative.GetFileName(true);
    return IsSafeEntryName(name);
}

CLocalZipSource::CLocalZipSource(const CZemItem& item) : CSource(item) {}

CLocalZipSource::~CLocalZipSource()
{
    // The entries point at the archive: they go first.
    CSource::Close();
    m_archive.Abandon();
}

bool CLocalZipSource::Enumerate()
{
    return false;
}

bool CLocalZipSource::ShouldSkip(CDataFile* file)
{
    return ShouldSkipOrExcluded(file);
}

bool CLocalZipSource::OpenDestination()
{
    m_bArchiveWritten = false;
    const std::string location = m_destinationRoot.GetPath();
    try {
        std::string path;
        if (!ToSystemPath(location, path)) {
            const std::string reason = IsSharePathText(location)
                ? "The network share is not connected"
                : quillon::SystemErrorText(quillon::PathWithinLimits(location) ? ENOENT : ENAMETOOLONG);
            throw CZipException("Cannot create the archive " + location + ": " + reason);
        }
        m_archive.Create(path);
        const CTansform& transform = m_item.GetTransform();
        if (transform.HasBits(CTansform::kPasswordProtected)) {
            // Never an archive under an empty or other password in place of the user's.
            if (transform.IsZipPasswordUnreadable()) {
                m_archive.Abandon();
                ReportError(kErrException, "The archive password cannot be read");
                return false;
            }
            m_archive.SetPassword(transform.GetZipPassword());
        }
        return true;
    } catch (const CZipException& error) {
        ReportException(error);
        return false;
    }
}

void CLocalZipSource::Close()
{
    CSource::Close();
    if (m_archive.IsClosed())
        return;
    try {
        m_archive.Close();
        m_bArchiveWritten = true;
    } catch (const CZipException& error) {
        ReportException(error);
    }
}

void CLocalZipSource::AbandonArchive()
{
    m_archive.Abandon();
}

CDataFile* CLocalZipSource::CreateDataFile(CDataFile* file)
{
    SetCurrentFile(nullptr);
    if (!file || m_sourceRoot.GetPath().empty())
        return nullptr;
    // A file of a listed tree is named from the tree's root; a file of no tree from this source's.
    CFtpPath root = file->GetTreeRootPath();
    if (root.GetPath().empty())
        root = m_sourceRoot;
    std::string name;
    if (!MakeEntryName(file->GetLocation(), root, name)) {
        ReportErrorCode(kErrCopyFile, kUnsafeFileNameText + file->GetLocation().GetPath(), file, nullptr);
        return nullptr;
    }
    auto* entry = new CLocalZipFile(file->GetLocation(), name, &m_archive);
    SetCurrentFile(entry);
    return entry;
}

bool CLocalZipSource::PutFileIntoArchive(CDataFile* file, bool withLogLines)
{
    // The destination files of this end are always its entries.
    return PutFileWith(file, [file, withLogLines](CDataFile& destination) {
        auto& entry = static_cast<CLocalZipFile&>(destination);
        return withLogLines ? entry.AddFileLogged(file) : entry.AddFile(file);
    });
}
