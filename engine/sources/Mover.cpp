/*
 * Concrete runner: it wraps a run with the bar-2 progress and a statistics line, builds the source
 * object for each kind of transfer end, and hands local deletions to DeleteLocalFile.
 */
#include "engine/sources/Mover.h"

#include "engine/ftp/FtpSource.h"
#include "engine/local/LocalSource.h"
#include "engine/run/TransferKinds.h"
#include "engine/run/TransferReporting.h"
#include "engine/sources/FileDeletion.h"
#include "engine/zip/LocalZipSource.h"

CMover::CMover(const CZemItems& items) : CMoveTrans(items) {}

CMover::CMover(IRunEngine* engine) : CMoveTrans(engine) {}

CMover::~CMover() = default;

void CMover::OnRunStart()
{
    ShowRunProgress();
}

void CMover::OnRunFinish()
{
    HideRunProgress();
    // The statistics line is written after the bar is hidden.
    WriteRunStatistics();
}

std::unique_ptr<CSource> CMover::MakeTransferEnd(TransferEnd end, const CZemItem& item) const
{
    switch (end) {
    case TransferEnd::kLocal:
        return std::make_unique<CLocalSource>(item);
    case TransferEnd::kLocalZip:
        return std::make_unique<CLocalZipSource>(item);
    case TransferEnd::kFtp:
        return std::make_unique<CFtpSource>(item);
    }
    // Reached only for a value outside the three listed kinds: no source is made.
    return nullptr;
}

bool CMover::DeleteLocalPointFile(const std::string& location, std::string& reason) const
{
    return DeleteLocalFile(location, reason);
}
