/*
 * Engine teardown: clears the run's bound engine when it is this one.
 */
#include "engine/run/RunEngine.h"

#include "engine/run/RunState.h"

IRunEngine::~IRunEngine()
{
    RunState::UnbindEngine(this);
}
