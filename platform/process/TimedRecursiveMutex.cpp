/*
 * A thread may take the mutex when nobody holds it or it holds it already, each take raising the
 * depth; unlock lowers it and, at zero, clears the owner and wakes every waiter to check again.
 */
#include "platform/process/TimedRecursiveMutex.h"

namespace quillon {

void CTimedRecursiveMutex::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    m_released.wait(guard, [&] { return m_nDepth == 0 || m_owner == self; });
    m_owner = self;
    ++m_nDepth;
}

bool CTimedRecursiveMutex::try_lock_for(std::chrono::milliseconds wait)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    if (!m_released.wait_for(guard, wait, [&] { return m_nDepth == 0 || m_owner == self; }))
        return false;
    m_owner = self;
    ++m_nDepth;
    return true;
}

void CTimedRecursiveMutex::unlock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // An unlock by a thread that holds nothing returns at once, leaving depth and owner untouched.
    if (m_nDepth == 0 || m_owner != std::this_thread::get_id())
        return;
    if (--m_nDepth == 0) {
        m_owner = std::thread::id();
        m_released.notify_all();
    }
}

} // namespace quillon
