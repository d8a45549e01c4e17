/*
 * Chooses a transfer row from two point kinds and the Compress bit. Each kind is first folded into
 * a group, then an FTP destination, a File destination and the source group decide the step, each
 * end's class, the record text and its subject. An unknown kind on either side gives the default
 * choice, whose step is kNone.
 */
#include "engine/run/TransferKinds.h"

#include "engine/job/TansPoint.h"

namespace {

enum class KindGroup { kLocalFolder, kLocalFile, kFtp, kNothing };

// Folder and Network land in one group, so they share every row.
KindGroup GroupOf(int kind)
{
    switch (kind) {
    case CTansPoint::kFolder:
    case CTansPoint::kNetwork:
        return KindGroup::kLocalFolder;
    case CTansPoint::kFile:
        return KindGroup::kLocalFile;
    case CTansPoint::kFtpSite:
        return KindGroup::kFtp;
    default:
        return KindGroup::kNothing;
    }
}

using Step = TransferStep;
using End = TransferEnd;
using Subject = StepSubject;

} // namespace

TransferChoice ChooseTransfer(int fromKind, int toKind, bool compress)
{
    const KindGroup from = GroupOf(fromKind);
    const KindGroup to = GroupOf(toKind);
    if (from == KindGroup::kNothing || to == KindGroup::kNothing)
        return {};

    // The FTP destination is tested first, so compress is ignored for it: Folder to FtpSite gives
    // kFtpTransfer whatever the bit.
    if (to == KindGroup::kFtp) {
        if (from == KindGroup::kFtp)
            return {Step::kFtpTransfer, End::kFtp, End::kFtp, "Ftp transfer from:", Subject::kFromHost};
        return {Step::kFtpTransfer, End::kLocal, End::kFtp, "Ftp transfer to:", Subject::kToHost};
    }

    // A File destination takes only a File source.
    if (to == KindGroup::kLocalFile && from != KindGroup::kLocalFile)
        return {};

    switch (from) {
    case KindGroup::kLocalFolder:
        if (compress)
            return {Step::kCompressFiles, End::kLocal, End::kLocalZip, "Compressing ...", Subject::kArchiveFile};
        return {Step::kCopyFiles, End::kLocal, End::kLocal, "Simple copy folder:", Subject::kSourceRootFile};
    case KindGroup::kLocalFile:
        if (compress)
            return {Step::kCompressFiles, End::kLocal, End::kLocalZip, "Compress file:", Subject::kArchiveFile};
        return {Step::kCopyFiles, End::kLocal, End::kLocal, "Copy file:", Subject::kNothing};
    // With Compress, an FTP source's files are added to a local zip instead of being transferred
    // as they are.
    case KindGroup::kFtp:
        if (compress)
            return {Step::kAddFilesToZip, End::kFtp, End::kLocalZip, "Ftp transfer from:", Subject::kFromHost};
        return {Step::kFtpTransfer, End::kFtp, End::kLocal, "Ftp transfer from:", Subject::kFromHost};
    case KindGroup::kNothing:
        break;
    }
    return {};
}
