#pragma once
// The one lock of Korvath's engine: the executer holds it for the whole of a tick's work, the
// dialog through CLockExecuter around each of its reads and writes. Re-entrant, because a thread
// that holds it (the executer inside a run) may reach code that takes it again, and timed, because
// the dialog never waits for it longer than its limit.

#include "platform/process/TimedRecursiveMutex.h"

// The process-wide executer mutex, made on first use and never destroyed, so a thread still
// running while the program's statics end finds it.
quillon::CTimedRecursiveMutex& ExecuterMutex();
