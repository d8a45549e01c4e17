/*
 * Takes the executer mutex within a time limit or throws, and releases it when the scope ends.
 */
#include "scheduler/LockExecuter.h"

#include "scheduler/ExecuterMutex.h"
#include "scheduler/LockExecuterException.h"

CLockExecuter::CLockExecuter(int timeoutMs)
{
    // A negative timeout becomes 0, a single try that does not wait.
    if (!ExecuterMutex().try_lock_for(std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)))
        throw CLockExecuterException();
}

CLockExecuter::~CLockExecuter()
{
    ExecuterMutex().unlock();
}
