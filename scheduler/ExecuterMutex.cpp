#include "scheduler/ExecuterMutex.h"

std::recursive_timed_mutex& ExecuterMutex()
{
    static auto* mutex = new std::recursive_timed_mutex;
    return *mutex;
}
