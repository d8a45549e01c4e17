#include "engine/run/PutAhead.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <iterator>
#include <string>
#include <thread>

namespace {

constexpr auto kGenerously = std::chrono::seconds(60);

// A task that runs what it is given.
class ScriptedTask : public CPutAhead::CTask {
public:
    ScriptedTask(size_t index, uint64_t bytes, std::function<bool()> run, std::atomic<bool>* destroyed = nullptr)
        : CTask(index, bytes, "group"), m_run(std::move(run)), m_destroyed(destroyed)
    {
    }
    ~ScriptedTask() override
    {
        if (m_destroyed)
            m_destroyed->store(true);
    }
    bool Run(const std::atomic<bool>&) override { return m_run ? m_run() : true; }

private:
    std::function<bool()> m_run;
    std::atomic<bool>* m_destroyed;
};

// Held shut until opened, or until a generous while has passed: a test that fails does not hang.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // Waits until open; FALSE when it never opened.
    bool Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_cv.wait_for(lock, kGenerously, [this] { return m_open; }))
            m_timedOut = true;
        return m_open;
    }
    bool TimedOut()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timedOut;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
    bool m_timedOut = false;
};

// A task that runs until the pool's cancel flag is set, or a generous while has passed; notes
// whether the flag ended it.
class CancelledTask : public CPutAhead::CTask {
public:
    CancelledTask(size_t index, std::atomic<bool>& cancelled) : CTask(index, 4096, "group"), m_cancelled(cancelled) {}
    bool Run(const std::atomic<bool>& cancel) override
    {
        const auto until = std::chrono::steady_clock::now() + kGenerously;
        while (!cancel.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_cancelled.store(cancel.load());
        return true;
    }

private:
    std::atomic<bool>& m_cancelled;
};

// Waits until the thread tid of this process sleeps (its state in /proc is S), as the taker does
// while it waits for a task; gives up after a generous while.
void WaitUntilAsleep(pid_t tid)
{
    const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const auto until = std::chrono::steady_clock::now() + kGenerously;
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream file(stat);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(") ");
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S')
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The times the calling thread gave up its processor to wait.
long VoluntarySwitches()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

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

// A retired task that can be closed (what it holds let go) is closed by a worker and destroyed by
// the run's thread, which made it.
TEST(PutAheadTest, RetiredTasksThatCloseAreClosedByTheWorkersAndDestroyedByTheRun)
{
    // Notes whether it was closed, and destroyed, on the run's thread.
    enum { kNot, kOnTheRunsThread, kElsewhere };
    class ClosingTask : public CPutAhead::CTask {
    public:
        ClosingTask(size_t index, std::thread::id run, std::atomic<int>& closed, std::atomic<int>& destroyed)
            : CTask(index, 1, "group"), m_run(run), m_closed(closed), m_destroyed(destroyed)
        {
        }
        ~ClosingTask() override { m_destroyed.store(Where()); }
        bool Run(const std::atomic<bool>&) override { return true; }
        bool Close() override
        {
            m_closed.store(Where());
            return true;
        }

    private:
        int Where() const { return std::this_thread::get_id() == m_run ? kOnTheRunsThread : kElsewhere; }
        std::thread::id m_run;
        std::atomic<int>& m_closed;
        std::atomic<int>& m_destroyed;
    };
    constexpr size_t kTasks = 100;
    std::atomic<int> closed[kTasks] = {};
    std::atomic<int> destroyed[kTasks] = {};
    const auto closedCount = [&] {
        size_t count = 0;
        for (const auto& where : closed)
            count += where.load() != kNot ? 1 : 0;
        return count;
    };
    {
        CPutAhead pool(2, kTasks, uint64_t(1) << 30);
        for (size_t i = 0; i < kTasks; ++i)
            pool.Add(std::make_unique<ClosingTask>(i, std::this_thread::get_id(), closed[i], destroyed[i]));
        ASSERT_TRUE(pool.Go());
        for (size_t i = 0; i < kTasks; ++i) {
            std::unique_ptr<CPutAhead::CTask> task = pool.TakeOldest();
            ASSERT_TRUE(task);
            pool.Retire(std::move(task));
        }
        ASSERT_TRUE(pool.Go());
        // Those retired since the last wake-up of a worker wait for a turn the pool ends before.
        const auto until = std::chrono::steady_clock::now() + kGenerously;
        while (closedCount() < kTasks / 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(closedCount(), kTasks / 2);
    }
    for (size_t i = 0; i < kTasks; ++i) {
        EXPECT_NE(closed[i].load(), kOnTheRunsThread) << i;
        EXPECT_EQ(destroyed[i].load(), kOnTheRunsThread) << i;
    }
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

// The run's thread ahead of a worker making many small tasks of one folder sleeps once for a run
// of them, not once for each.
TEST(PutAheadTest, ATakerAheadOfTheWorkerSleepsOncePerRunOfTasks)
{
    constexpr size_t kTasks = 256;
    CPutAhead pool(1, kTasks, uint64_t(1) << 30);
    for (size_t i = 0; i < kTasks; ++i)
        pool.Add(std::make_unique<ScriptedTask>(i, 4096, [] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return true;
        }));
    ASSERT_TRUE(pool.Go());
    const long before = VoluntarySwitches();
    for (size_t i = 0; i < kTasks; ++i) {
        std::unique_ptr<CPutAhead::CTask> task = pool.TakeOldest();
        ASSERT_TRUE(task);
        ASSERT_EQ(task->GetIndex(), i);
        pool.Retire(std::move(task));
    }
    EXPECT_LT(VoluntarySwitches() - before, long(kTasks / 4)) << "times the run's thread slept";
}

// The tasks the run's thread waits for beside the oldest are few and small: a large one after the
// oldest does not hold it back, nor, once a stop was asked for, any other. A task that runs short
// of descriptors or disk room ends the wait, and the tasks after it are never begun.
TEST(PutAheadTest, TheOldestTaskIsNotHeldBack)
{
    enum class After { kLarge, kStop, kRanShort };
    for (const After after : {After::kLarge, After::kStop, After::kRanShort}) {
        SCOPED_TRACE(int(after));
        std::atomic<bool> stop{false};
        CPutAhead pool(1, 16, uint64_t(1) << 40, &stop);
        const pid_t taker = ::gettid();
        Gate gate;
        std::atomic<bool> laterRan{false};
        // The oldest ends while the run's thread waits for it.
        pool.Add(std::make_unique<ScriptedTask>(0, 4096, [&] {
            WaitUntilAsleep(taker);
            if (after == After::kStop)
                stop.store(true);
            return after != After::kRanShort;
        }));
        // A task that ends only once the oldest was taken.
        pool.Add(std::make_unique<ScriptedTask>(1, after == After::kLarge ? uint64_t(64) << 20 : 4096, [&] {
            laterRan.store(true);
            return gate.Pass();
        }));
        for (size_t i = 2; i < 8; ++i)
            pool.Add(std::make_unique<ScriptedTask>(i, 4096, [&] {
                laterRan.store(true);
                return true;
            }));
        ASSERT_TRUE(pool.Go());
        std::unique_ptr<CPutAhead::CTask> oldest = pool.TakeOldest();
        gate.Open();
        ASSERT_TRUE(oldest);
        EXPECT_EQ(oldest->GetIndex(), 0u);
        EXPECT_FALSE(gate.TimedOut()) << "the oldest task was held back";
        if (after == After::kRanShort) {
            EXPECT_TRUE(pool.IsHalted());
            EXPECT_FALSE(laterRan.load());
            for (size_t i = 1; i < 8; ++i)
                EXPECT_TRUE(pool.TakeOldest()) << i;
            EXPECT_FALSE(laterRan.load()) << "a task was begun after the halt";
        }
    }
}

// A stop asked for by another thread while the run's thread sleeps on a long task (nobody wakes it
// for the stop) reaches the task as the pool's cancel flag: the task ends unfinished and is taken.
TEST(PutAheadTest, AStopCancelsTheTaskTheRunsThreadWaitsFor)
{
    std::atomic<bool> stop{false};
    CPutAhead pool(1, 16, uint64_t(1) << 40, &stop);
    const pid_t taker = ::gettid();
    std::atomic<bool> cancelled{false};
    pool.Add(std::make_unique<CancelledTask>(0, cancelled));
    ASSERT_TRUE(pool.Go());
    std::thread stopper([&] {
        WaitUntilAsleep(taker);
        stop.store(true);
    });
    std::unique_ptr<CPutAhead::CTask> task = pool.TakeOldest();
    stopper.join();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetIndex(), 0u);
    EXPECT_TRUE(cancelled.load()) << "the task ran to its end: the stop did not reach it";
}

// The run's thread, asleep on a long task, is the only one that could hear a Stop pressed in a
// window it runs: its call while waiting runs on it, without the pool's lock (the task goes on),
// and a stop asked for there reaches the task as the pool's cancel flag.
TEST(PutAheadTest, AStopHeardWhileWaitingCancelsTheTaskWaitedFor)
{
    std::atomic<bool> stop{false};
    CPutAhead pool(1, 16, uint64_t(1) << 40, &stop);
    const std::thread::id taker = std::this_thread::get_id();
    std::atomic<bool> cancelled{false};
    pool.Add(std::make_unique<CancelledTask>(0, cancelled));
    ASSERT_TRUE(pool.Go());
    int calls = 0;
    bool onTaker = true;
    std::unique_ptr<CPutAhead::CTask> task = pool.Take(0, [&](const CPutAhead::CTask& waited) {
        ++calls;
        onTaker = onTaker && std::this_thread::get_id() == taker && waited.GetIndex() == 0;
        stop.store(true);
    });
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetIndex(), 0u);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(onTaker);
    EXPECT_TRUE(cancelled.load()) << "the task ran to its end: the stop heard while waiting did not reach it";
}

// Taking the task of a place gives back that one and undoes those before it, whose files were not
// put; a place already passed, or one with no task, gives none.
TEST(PutAheadTest, TakingAPlaceUndoesTheTasksBeforeIt)
{
    CPutAhead pool(2, 16, uint64_t(1) << 30);
    std::atomic<bool> destroyed[5] = {};
    for (size_t i = 0; i < 5; ++i)
        pool.Add(std::make_unique<ScriptedTask>(10 + i, 1, nullptr, &destroyed[i]));
    ASSERT_TRUE(pool.Go());
    std::unique_ptr<CPutAhead::CTask> task = pool.Take(12);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetIndex(), 12u);
    EXPECT_TRUE(destroyed[0].load());
    EXPECT_TRUE(destroyed[1].load());
    EXPECT_FALSE(destroyed[2].load());
    EXPECT_FALSE(pool.Take(11));
    EXPECT_EQ(pool.OldestIndex(), 13u);
    EXPECT_FALSE(pool.Take(15)) << "no task of that place";
    EXPECT_TRUE(destroyed[3].load());
    EXPECT_TRUE(destroyed[4].load());
    EXPECT_EQ(pool.OldestIndex(), SIZE_MAX);
}

// A task added after the workers went idle, and taken before any Go, is still run: the take hands
// it to the workers and wakes them before it waits for it.
TEST(PutAheadTest, ATaskTakenBeforeItsGoIsRunAllTheSame)
{
    CPutAhead pool(2, 16, uint64_t(1) << 30);
    pool.Add(std::make_unique<ScriptedTask>(1, 1, nullptr));
    ASSERT_TRUE(pool.Go());
    ASSERT_TRUE(pool.TakeOldest());
    // Both workers are asleep again by now, or soon: nothing is left for them.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Gate ran;
    pool.Add(std::make_unique<ScriptedTask>(2, 1, [&ran] {
        ran.Open();
        return true;
    }));
    std::promise<std::unique_ptr<CPutAhead::CTask>> taken;
    std::future<std::unique_ptr<CPutAhead::CTask>> result = taken.get_future();
    std::thread taker([&] { taken.set_value(pool.TakeOldest()); });
    if (!ran.Pass()) {
        // The taker waits for ever: nothing but the end of the process ends it.
        ADD_FAILURE() << "the task was never run";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    taker.join();
    std::unique_ptr<CPutAhead::CTask> task = result.get();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetIndex(), 2u);
}

// Tasks that have run come back with the one taken and wait for the next takes outside the workers'
// reach: they still count against the look-ahead, a take of an earlier place still gives none, a
// later one still undoes those before it, and the end of the pool undoes the rest.
TEST(PutAheadTest, TasksThatHaveRunWaitForTheirTakeAsBefore)
{
    constexpr size_t kTasks = 6;
    std::atomic<bool> destroyed[kTasks + 1] = {};
    std::atomic<size_t> ran{0};
    {
        CPutAhead pool(2, kTasks, uint64_t(1) << 30);
        for (size_t i = 0; i < kTasks; ++i)
            pool.Add(std::make_unique<ScriptedTask>(10 + i, 1, [&ran] {
                ran.fetch_add(1);
                return true;
            }, &destroyed[i]));
        ASSERT_TRUE(pool.Go());
        const auto until = std::chrono::steady_clock::now() + kGenerously;
        while (ran.load() < kTasks && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(ran.load(), kTasks);

        std::unique_ptr<CPutAhead::CTask> task = pool.Take(11);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->GetIndex(), 11u);
        EXPECT_TRUE(destroyed[0].load());
        EXPECT_FALSE(pool.Take(10));
        EXPECT_EQ(pool.OldestIndex(), 12u);
        // Four waiting and the one retired: a sixth does not fit.
        pool.Retire(std::move(task));
        EXPECT_TRUE(pool.HasRoom());
        pool.Add(std::make_unique<ScriptedTask>(16, 1, nullptr, &destroyed[kTasks]));
        EXPECT_FALSE(pool.HasRoom());
        task = pool.Take(13);
        ASSERT_TRUE(task);
        EXPECT_EQ(task->GetIndex(), 13u);
        EXPECT_TRUE(destroyed[2].load());
        EXPECT_FALSE(destroyed[3].load());
        for (size_t i = 4; i <= kTasks; ++i)
            EXPECT_FALSE(destroyed[i].load()) << i;
    }
    for (size_t i = 0; i <= kTasks; ++i)
        EXPECT_TRUE(destroyed[i].load()) << i;
}
