#include "engine/run/RunState.h"

void RunState::ResetForRun()
{
    StopRequested.store(false);
    StopEndsProgram.store(false);
    // A process runs many jobs: the opening rows of this one carry no action of the one before.
    CurrentAction = kActionNone;
    LastErrorCode = 0;
    ErrorCount = 0;
    SkippedCount = 0;
    ProcessedCount = 0;
    NotesGiven.clear();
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
