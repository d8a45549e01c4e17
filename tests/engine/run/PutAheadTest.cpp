#include "engine/run/PutAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Notes the thread it was destroyed on.
class NotingTask : public CPutAhead::CTask {
public:
    NotingTask(size_t index, std::atomic<bool>& destroyed, std::thread::id& on)
        : CTask(index, 1, "group"), m_destroyed(destroyed), m_on(on)
    {
    }
    ~NotingTask() override
    {
        m_on = std::this_thread::get_id();
        m_destroyed.store(true, std::memory_order_release);
    }
    bool Run(const std::atomic<bool>&) override { return true; }

private:
    std::atomic<bool>& m_destroyed;
    std::thread::id& m_on;
};

} // namespace

TEST(PutAheadTest, TasksRetiredByTheRunAreDestroyedByTheWorkers)
{
    constexpr size_t kTasks = 200;
    CPutAhead pool(2, kTasks, uint64_t(1) << 30);
    std::atomic<bool> destroyed[kTasks] = {};
    std::thread::id on[kTasks];
    for (size_t i = 0; i < kTasks; ++i)
        pool.Add(std::make_unique<NotingTask>(i, destroyed[i], on[i]));
    ASSERT_TRUE(pool.Go());
    for (size_t i = 0; i < kTasks; ++i) {
        std::unique_ptr<CPutAhead::CTask> task = pool.TakeOldest();
        ASSERT_TRUE(task);
        pool.Retire(std::move(task));
    }
    // A few more tasks let the workers at the retired ones as they go.
    std::atomic<bool> lastDestroyed{false};
    std::thread::id lastOn;
    pool.Add(std::make_unique<NotingTask>(kTasks, lastDestroyed, lastOn));
    ASSERT_TRUE(pool.Go());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t done = 0;
    while (std::chrono::steady_clock::now() < until) {
        done = 0;
        for (const auto& flag : destroyed)
            done += flag.load(std::memory_order_acquire) ? 1 : 0;
        if (done == kTasks)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(done, kTasks);
    for (const std::thread::id& id : on)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(PutAheadTest, RetiredTasksCountAgainstTheLookAhead)
{
    CPutAhead pool(1, 4, uint64_t(1) << 30);
    std::atomic<bool> destroyed[4] = {};
    std::thread::id on[4];
    for (size_t i = 0; i < 4; ++i)
        pool.Add(std::make_unique<NotingTask>(i, destroyed[i], on[i]));
    EXPECT_FALSE(pool.HasRoom());
    ASSERT_TRUE(pool.Go());
    std::unique_ptr<CPutAhead::CTask> task = pool.TakeOldest();
    ASSERT_TRUE(task);
    // What the taken task holds is still held until it is destroyed.
    pool.Retire(std::move(task));
    if (!destroyed[0].load(std::memory_order_acquire)) {
        EXPECT_FALSE(pool.HasRoom());
    }
}
