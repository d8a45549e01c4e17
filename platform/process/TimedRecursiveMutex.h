#pragma once
// A re-entrant mutex whose lock can be given up after a time. Built on a plain mutex and a
// condition variable rather than std::recursive_timed_mutex: the C library's timed mutex lock is
// invisible to ThreadSanitizer, which then reports every unlock as one of an unlocked mutex.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quillon {

class CTimedRecursiveMutex {
public:
    CTimedRecursiveMutex() = default;
    CTimedRecursiveMutex(const CTimedRecursiveMutex&) = delete;
    CTimedRecursiveMutex& operator=(const CTimedRecursiveMutex&) = delete;

    void lock();
    // FALSE when another thread still holds it after the wait.
    bool try_lock_for(std::chrono::milliseconds wait);
    // Only by the thread that holds it.
    void unlock();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    int m_nDepth = 0;
};

} // namespace quillon
