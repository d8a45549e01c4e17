#include "engine/local/NetworkShare.h"

#include "engine/run/Source.h"
#include "engine/run/TransferErrors.h"
#include "model/location/FilePath.h"
#include "platform/desktop/ShareResolver.h"

#include <string>

bool ConnectNetworkShare(const CFilePath& location, CSource& reporter)
{
    if (!location.IsUncPath())
        return true;
    // The folder part names the share (and the folders below it); the connection is the share's.
    const std::string remote = RemoveTrailingSlash(location.GetDriveDir());
    std::string localPath;
    std::string reason;
    if (quillon::ConnectShare(remote, localPath, reason))
        return true;
    reporter.ReportError(kErrConnect, "Cannot connect to network resource");
    return false;
}
