#include "engine/run/RunState.h"

void RunState::ResetForRun()
{
    StopRequested.store(false);
    LastErrorCode = 0;
    ErrorCount = 0;
    SkippedCount = 0;
    ProcessedCount = 0;
}

void RunState::BindEngine(IRunEngine* engine)
{
    if (engine)
        BoundEngine = engine;
}

void RunState::UnbindEngine(const IRunEngine* engine)
{
    if (engine && BoundEngine == engine)
        BoundEngine = nullptr;
}
