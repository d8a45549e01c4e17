/*
 * Hands out one heap-made mutex, made on the first call and never deleted.
 */
#include "scheduler/ExecuterMutex.h"

quillon::CTimedRecursiveMutex& ExecuterMutex()
{
    static auto* mutex = new quillon::CTimedRecursiveMutex;
    return *mutex;
}
