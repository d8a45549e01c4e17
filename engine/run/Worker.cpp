/*
 * Default runner hooks: both do nothing unless a subclass overrides them.
 */
#include "engine/run/Worker.h"

void CWorker::OnStart() {}

void CWorker::OnFinish() {}
