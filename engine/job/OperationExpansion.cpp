#include "engine/job/OperationExpansion.h"

#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "engine/job/ZemItems.h"
#include "model/core/StringTokenizer.h"
#include "model/core/TextUtils.h"
#include "platform/text/StrUtil.h"

namespace {

// The last non-empty name of a text split at "\" and "/"; a text without either stays as it is.
std::string LastNamePiece(const std::string& text)
{
    if (text.find_first_of("\\/") == std::string::npos)
        return text;
    return CStringTokenizer(text, false).GetLastNonEmptyToken("\\/");
}

bool HasArchive(const CTansform& transform)
{
    return transform.HasBits(CTansform::kCompress)
        && !quillon::TrimAscii(transform.GetArchiveFile()).empty();
}

} // namespace

void AddCompressStep(const CTansPoint& source, CZemItems& items, CTansform& transform,
    const CTansPoint& destination, const std::string& zipFolder)
{
    if (!transform.HasBits(CTansform::kCompress))
        return;
    auto* step = new CZemItem(source, transform, destination);
    items.AddTail(step);
    CFilePath archive = MakeArchivePath(transform, source.GetLocation(), zipFolder);
    transform.SetArchiveFile(archive.GetPathString());
    step->GetToPoint().SetType(CTansPoint::kFolder);
    step->GetToPoint().SetPath(transform.GetArchiveFile());
    step->GetTransform().CopyFrom(transform);
    step->GetTransform().ClearBits(CTansform::kSimpleCopy | CTansform::kSync
        | CTansform::kAutoZipName | CTansform::kDeleteSource);
    step->GetTransform().SetBits(CTansform::kCompress);
}

void AddTransferStep(const CTansform& transform, CZemItems& items, const CTansPoint& source,
    const CTansPoint& destination)
{
    auto* step = new CZemItem(source, transform, destination);
    items.AddTail(step);
    if (!HasArchive(transform))
        return;
    step->GetFromPoint().SetPath(transform.GetArchiveFile());
    step->GetFromPoint().SetType(CTansPoint::kFile);
    step->GetTransform().ClearBits(CTansform::kCompress | CTansform::kSync
        | CTansform::kDeleteSource);
    step->GetTransform().SetBits(CTansform::kSimpleCopy);
    // The archive itself must never be refused by the source's own exclusions.
    step->GetTransform().GetFilter().SetExcludeText(std::string());
}

void AddDeleteArchiveStep(CZemItems& items, const CTansPoint& source, const CTansform& transform)
{
    if (!HasArchive(transform))
        return;
    auto* step = new CZemItem();
    step->GetFromPoint().SetType(CTansPoint::kFile);
    step->GetFromPoint().SetPath(transform.GetArchiveFile());
    step->GetFromPoint().SetName(source.GetName());
    step->GetTransform().SetType(CTansform::kDeleteSource);
    items.AddTail(step);
}

CFilePath MakeArchivePath(CTansform& transform, const std::string& location,
    const std::string& zipFolder)
{
    CFilePath archive(zipFolder);
    std::string title;
    if (transform.HasBits(CTansform::kAutoZipName) || transform.GetZipName().empty()) {
        title = LastNamePiece(transform.GetZipPrefix())
            + LastNamePiece(quillon::TrimAscii(location)) + GetTimeStampSuffix();
    } else {
        const CFilePath name(LastNamePiece(transform.GetZipName()));
        title = name.GetFileName(false);
        if (!name.IsZip())
            title += name.GetExtension();
    }
    archive.SetFileTitle(title);
    archive.SetExtension("zip");
    transform.SetZipName(archive.GetFileName(true));
    return archive;
}
