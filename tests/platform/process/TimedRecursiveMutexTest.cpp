// The executer's kind of mutex: re-entrant for its holder, given up by others after their wait,
// free again once every lock of the holder is undone.

#include "platform/process/TimedRecursiveMutex.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using quillon::CTimedRecursiveMutex;
using namespace std::chrono_literals;

namespace {

bool TryFromOtherThread(CTimedRecursiveMutex& mutex, std::chrono::milliseconds wait)
{
    return std::async(std::launch::async, [&mutex, wait] {
        if (!mutex.try_lock_for(wait))
            return false;
        mutex.unlock();
        return true;
    }).get();
}

} // namespace

TEST(TimedRecursiveMutexTest, HolderReentersOthersWaitUntilEveryLockIsUndone)
{
    CTimedRecursiveMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock_for(0ms)) << "the holder enters again at once";
    EXPECT_FALSE(TryFromOtherThread(mutex, 20ms));
    mutex.unlock();
    EXPECT_FALSE(TryFromOtherThread(mutex, 20ms)) << "still held once";
    mutex.unlock();
    EXPECT_TRUE(TryFromOtherThread(mutex, 0ms));
    // An unlock by a thread that does not hold it changes nothing.
    mutex.lock();
    std::async(std::launch::async, [&mutex] { mutex.unlock(); }).get();
    EXPECT_FALSE(TryFromOtherThread(mutex, 20ms));
    mutex.unlock();
}

TEST(TimedRecursiveMutexTest, AWaiterGetsTheMutexWhenItIsReleasedDuringItsWait)
{
    CTimedRecursiveMutex mutex;
    mutex.lock();
    auto waiter = std::async(std::launch::async, [&mutex] {
        const bool taken = mutex.try_lock_for(60s);
        if (taken)
            mutex.unlock();
        return taken;
    });
    std::this_thread::sleep_for(30ms);
    mutex.unlock();
    EXPECT_TRUE(waiter.get());
}
