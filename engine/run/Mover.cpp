/*
 * Runs operations as CMoveTrans does, but shows and hides the run bar around each guarded stretch.
 */
#include "engine/run/Mover.h"

#include "engine/run/TransferReporting.h"

CMover::CMover(const CZemItems& items) : CMoveTrans(items) {}

CMover::CMover(IRunEngine* engine) : CMoveTrans(engine) {}

CMover::~CMover() = default;

void CMover::OnStart()
{
    ShowRunProgress();
}

void CMover::OnFinish()
{
    HideRunProgress();
    WriteRunStatistics();
}
