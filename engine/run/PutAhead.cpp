#include "engine/run/PutAhead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace {

// Tasks of one group a worker takes at once.
constexpr size_t kTasksPerTurn = 32;
// Retired tasks that wake a worker to close them; fewer wait for a worker's next turn.
constexpr size_t kRetiredPerWakeUp = 32;
// What the run's thread, asleep on the oldest task, is woken for at most: a run of that many
// tasks, of which those after the oldest copy no more than that many bytes (about one piece of a
// large copy, which the end of the pool would wait for anyway).
constexpr size_t kTasksPerWakeUp = 16;
constexpr uint64_t kBytesPerWakeUp = uint64_t(1) << 20;
// How often the run's thread, asleep on a task, looks at the stop. A stop is heard within that and
// a piece of the task's work; the waits of a run that goes well are shorter (a few milliseconds),
// so they are not woken more often for it.
constexpr auto kStopLookedAtEvery = std::chrono::milliseconds(50);

} // namespace

CPutAhead::CPutAhead(unsigned threads, size_t maxTasks, uint64_t maxBytes, const std::atomic<bool>* stop)
    : m_threads(threads == 0 ? 1 : threads), m_maxTasks(maxTasks == 0 ? 1 : maxTasks), m_maxBytes(maxBytes),
      m_pStop(stop)
{
    m_workers.reserve(m_threads);
}

CPutAhead::~CPutAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_cancel.store(true);
    }
    m_workCv.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_ready.clear();
    m_tasks.clear();
    m_retired.clear();
    m_closed.clear();
    m_added.clear();
    m_handBack.clear();
}

bool CPutAhead::HasRoom() const
{
    const size_t waiting = m_ready.size() + m_tasks.size() + m_added.size();
    return waiting == 0
        || (waiting + m_retiring.load(std::memory_order_relaxed) < m_maxTasks && m_bytes < m_maxBytes);
}

bool CPutAhead::WantsMore() const
{
    const size_t waiting = m_ready.size() + m_tasks.size() + m_added.size();
    return waiting <= m_maxTasks / 2 && (m_bytes <= m_maxBytes / 2 || waiting == 0);
}

void CPutAhead::Add(std::unique_ptr<CTask> task)
{
    if (!task)
        return;
    task->m_number = ++m_lastNumber;
    m_bytes += task->m_bytes;
    m_added.push_back(std::move(task));
}

CPutAhead::Wake CPutAhead::HandOverLocked(std::vector<std::unique_ptr<CTask>>& closed)
{
    closed.swap(m_closed);
    const bool added = !m_added.empty();
    for (std::unique_ptr<CTask>& task : m_added)
        m_tasks.push_back(std::move(task));
    m_added.clear();
    const bool retiredBefore = m_retired.size() >= RetiredPerWakeUp();
    for (std::unique_ptr<CTask>& task : m_handBack)
        m_retired.push_back(std::move(task));
    m_handBack.clear();
    if (added)
        return Wake::kAll;
    return !retiredBefore && m_retired.size() >= RetiredPerWakeUp() ? Wake::kOne : Wake::kNone;
}

bool CPutAhead::Go()
{
    // The threads start with the first tasks: a put of one file never makes them.
    while (!m_bStartFailed && m_workers.size() < m_threads) {
        try {
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            m_bStartFailed = true;
        }
    }
    if (m_workers.empty())
        return false;
    std::vector<std::unique_ptr<CTask>> closed; // destroyed once the lock is let go
    Wake wake = Wake::kNone;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = HandOverLocked(closed);
    }
    if (wake != Wake::kNone)
        m_workCv.notify_all();
    return true;
}

void CPutAhead::WaitForOldestLocked(std::unique_lock<std::mutex>& lock, const WhileWaiting& whileWaiting)
{
    const CTask& oldest = *m_tasks.front();
    const auto ready = [&] {
        return oldest.m_bDone.load() || (m_claimed == 0 && m_bHalted.load(std::memory_order_relaxed));
    };
    if (ready())
        return;
    // Published before the task is looked at again, as a worker marks a task done before it looks
    // whether it is waited for: one of the two sees the other's.
    m_waitFor.store(oldest.m_number);
    if (!m_pStop && !whileWaiting) {
        m_doneCv.wait(lock, ready);
    } else {
        // The task may be a long copy, which hears the pool's flag between its pieces, not the
        // stop: the stop is handed on to it. A task cut short is still done, and wakes this thread.
        while (!ready()) {
            if (m_pStop && m_pStop->load(std::memory_order_relaxed) && !m_cancel.load(std::memory_order_relaxed))
                m_cancel.store(true);
            if (m_doneCv.wait_for(lock, kStopLookedAtEvery, ready) || !whileWaiting)
                continue;
            // Without the lock: the workers go on meanwhile. Only this thread takes tasks away, so
            // the oldest stays where it is.
            lock.unlock();
            whileWaiting(oldest);
            lock.lock();
        }
    }
    m_waitFor.store(0);
}

std::unique_ptr<CPutAhead::CTask> CPutAhead::Take(size_t index, const WhileWaiting& whileWaiting)
{
    // Destroyed once the lock is let go: tasks of places passed, and retired ones closed.
    std::vector<std::unique_ptr<CTask>> passed;
    std::vector<std::unique_ptr<CTask>> closed;
    std::unique_ptr<CTask> task;
    while (!task && !m_ready.empty() && m_ready.front()->m_index <= index) {
        std::unique_ptr<CTask> oldest = std::move(m_ready.front());
        m_ready.pop_front();
        m_bytes -= oldest->m_bytes;
        if (oldest->m_index == index)
            task = std::move(oldest);
        else
            passed.push_back(std::move(oldest));
    }
    if (task || !m_ready.empty())
        return task;
    Wake wake = Wake::kNone;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        wake = HandOverLocked(closed);
        // Tasks added since the last Go may be the ones waited for below: the workers hear of them
        // first.
        if (wake == Wake::kAll) {
            m_workCv.notify_all();
            wake = Wake::kNone;
        }
        while (!task && !m_tasks.empty() && m_tasks.front()->m_index <= index) {
            WaitForOldestLocked(lock, whileWaiting);
            std::unique_ptr<CTask> oldest = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_claimed -= m_claimed > 0 ? 1 : 0;
            m_bytes -= oldest->m_bytes;
            if (oldest->m_index == index)
                task = std::move(oldest);
            else
                passed.push_back(std::move(oldest));
        }
        // Done tasks are claimed ones, which are the first.
        while (task && m_claimed > 0 && m_tasks.front()->m_bDone.load()) {
            m_ready.push_back(std::move(m_tasks.front()));
            m_tasks.pop_front();
            --m_claimed;
        }
    }
    if (wake == Wake::kOne)
        m_workCv.notify_one();
    return task;
}

std::unique_ptr<CPutAhead::CTask> CPutAhead::TakeOldest()
{
    const size_t index = OldestIndex();
    return index == SIZE_MAX ? nullptr : Take(index);
}

size_t CPutAhead::OldestIndex() const
{
    if (!m_ready.empty())
        return m_ready.front()->m_index;
    if (!m_tasks.empty())
        return m_tasks.front()->m_index;
    return m_added.empty() ? SIZE_MAX : m_added.front()->m_index;
}

size_t CPutAhead::RetiredPerWakeUp() const
{
    // A short look-ahead must not wait long for the room they hold.
    return std::max<size_t>(1, std::min(kRetiredPerWakeUp, m_maxTasks / 2));
}

void CPutAhead::Retire(std::unique_ptr<CTask> task)
{
    // With no worker to be had, or none to come, it goes here and now.
    if (!task || m_workers.empty() || m_bHalted.load(std::memory_order_relaxed))
        return;
    m_retiring.fetch_add(1, std::memory_order_relaxed);
    m_handBack.push_back(std::move(task));
}

void CPutAhead::WakeTakerIfDue(const std::vector<uint64_t>& numbers, const std::vector<uint64_t>& bytes, size_t done)
{
    // The tasks of a turn were added one after another, so their numbers follow one another.
    uint64_t waitFor = m_waitFor.load();
    if (waitFor < numbers.front() || waitFor > numbers[done])
        return;
    const size_t first = size_t(waitFor - numbers.front());
    bool due = done + 1 == numbers.size() || done + 1 - first >= kTasksPerWakeUp
        || m_cancel.load(std::memory_order_relaxed) || (m_pStop && m_pStop->load(std::memory_order_relaxed));
    if (!due) {
        uint64_t after = bytes[done + 1];
        for (size_t i = first + 1; i <= done; ++i)
            after += bytes[i];
        due = after > kBytesPerWakeUp;
    }
    // Once: the tasks after this one in the turn find no one to wake.
    if (!due || !m_waitFor.compare_exchange_strong(waitFor, 0))
        return;
    // Taken and let go: the run's thread is then inside its wait, not about to enter it.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_doneCv.notify_one();
}

void CPutAhead::Work()
{
    std::vector<std::unique_ptr<CTask>> retired;
    std::vector<CTask*> turn;
    std::vector<uint64_t> numbers; // the turn's tasks', which may be taken and gone once done
    std::vector<uint64_t> bytes;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        turn.clear();
        numbers.clear();
        bytes.clear();
        for (std::unique_ptr<CTask>& task : retired)
            if (task)
                m_closed.push_back(std::move(task));
        retired.clear();
        m_workCv.wait(lock, [&] {
            if (m_bStopping)
                return true;
            if (m_bHalted.load(std::memory_order_relaxed))
                return false;
            return m_retired.size() >= RetiredPerWakeUp() || m_claimed < m_tasks.size();
        });
        if (m_bStopping)
            return;
        retired.swap(m_retired);
        // The oldest unclaimed task and those of its group right after it. The run's thread
        // removes only tasks that have run, so these stay where they are meanwhile.
        for (size_t i = m_claimed; i < m_tasks.size() && turn.size() < kTasksPerTurn; ++i) {
            CTask* task = m_tasks[i].get();
            if (!turn.empty() && task->m_group != turn.front()->m_group)
                break;
            turn.push_back(task);
            numbers.push_back(task->m_number);
            bytes.push_back(task->m_bytes);
        }
        m_claimed += turn.size();
        lock.unlock();
        if (!retired.empty()) {
            for (std::unique_ptr<CTask>& task : retired)
                if (!task->Close())
                    task.reset();
            m_retiring.fetch_sub(retired.size(), std::memory_order_relaxed);
        }
        for (size_t i = 0; i < turn.size(); ++i) {
            // Past the end or a halt the rest of the turn is not begun: its tasks are only
            // destroyed.
            const bool ran = !m_cancel.load(std::memory_order_relaxed) && turn[i]->Run(m_cancel);
            if (!ran && !m_cancel.load(std::memory_order_relaxed)) {
                {
                    std::lock_guard<std::mutex> halt(m_mutex);
                    m_bHalted.store(true, std::memory_order_release);
                    m_cancel.store(true);
                    turn[i]->m_bDone.store(true);
                }
                m_doneCv.notify_all();
                continue;
            }
            // The task is not touched once done: the run's thread may take it at once.
            turn[i]->m_bDone.store(true);
            WakeTakerIfDue(numbers, bytes, i);
        }
        lock.lock();
    }
}
