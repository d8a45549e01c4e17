#include "engine/run/PutAhead.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace {

// Tasks of one group a worker takes at once.
constexpr size_t kTasksPerTurn = 32;
// Retired tasks that wake a worker to destroy them; fewer wait for a worker's next turn.
constexpr size_t kRetiredPerWakeUp = 32;

} // namespace

CPutAhead::CPutAhead(unsigned threads, size_t maxTasks, uint64_t maxBytes)
    : m_threads(threads == 0 ? 1 : threads), m_maxTasks(maxTasks == 0 ? 1 : maxTasks), m_maxBytes(maxBytes)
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
    m_tasks.clear();
    m_retired.clear();
}

bool CPutAhead::HasRoom() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.empty() || (m_tasks.size() + m_retired.size() < m_maxTasks && m_bytes < m_maxBytes);
}

bool CPutAhead::WantsMore() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size() <= m_maxTasks / 2 && (m_bytes <= m_maxBytes / 2 || m_tasks.empty());
}

void CPutAhead::Add(std::unique_ptr<CTask> task)
{
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes += task->m_bytes;
    m_tasks.push_back(std::move(task));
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
    m_workCv.notify_all();
    return true;
}

std::unique_ptr<CPutAhead::CTask> CPutAhead::TakeOldest()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_tasks.empty())
        return nullptr;
    m_doneCv.wait(lock, [this] {
        const CTask& oldest = *m_tasks.front();
        return oldest.m_bDone || (!oldest.m_bClaimed && m_bHalted.load(std::memory_order_relaxed));
    });
    std::unique_ptr<CTask> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    m_bytes -= task->m_bytes;
    return task;
}

size_t CPutAhead::OldestIndex() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.empty() ? SIZE_MAX : m_tasks.front()->m_index;
}

size_t CPutAhead::RetiredPerWakeUp() const
{
    // A short look-ahead must not wait long for the room they hold.
    return std::max<size_t>(1, std::min(kRetiredPerWakeUp, m_maxTasks / 2));
}

void CPutAhead::Retire(std::unique_ptr<CTask> task)
{
    if (!task)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With no worker to be had, or none to come, it goes here and now.
        if (!m_workers.empty() && !m_bStopping && !m_bHalted.load(std::memory_order_relaxed)) {
            m_retired.push_back(std::move(task));
            wake = m_retired.size() >= RetiredPerWakeUp();
        }
    }
    task.reset();
    if (wake)
        m_workCv.notify_one();
}

void CPutAhead::Work()
{
    std::vector<std::unique_ptr<CTask>> retired;
    std::vector<CTask*> turn;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        turn.clear();
        m_workCv.wait(lock, [&] {
            if (m_bStopping)
                return true;
            if (m_bHalted.load(std::memory_order_relaxed))
                return false;
            if (m_retired.size() >= RetiredPerWakeUp())
                return true;
            for (const auto& task : m_tasks)
                if (!task->m_bClaimed)
                    return true;
            return false;
        });
        if (m_bStopping)
            return;
        retired.swap(m_retired);
        // The oldest unclaimed task and the unclaimed ones of its group right after it. The run's
        // thread removes only tasks that have run, so these stay where they are meanwhile.
        for (const auto& task : m_tasks) {
            if (task->m_bClaimed) {
                if (!turn.empty())
                    break;
                continue;
            }
            if (!turn.empty() && (task->m_group != turn.front()->m_group || turn.size() == kTasksPerTurn))
                break;
            task->m_bClaimed = true;
            turn.push_back(task.get());
        }
        lock.unlock();
        retired.clear();
        for (CTask* task : turn) {
            // Past the end or a halt the rest of the turn is not begun: its tasks are only
            // destroyed.
            const bool ran = !m_cancel.load(std::memory_order_relaxed) && task->Run(m_cancel);
            lock.lock();
            task->m_bDone = true;
            if (!ran && !m_cancel.load(std::memory_order_relaxed)) {
                m_bHalted.store(true, std::memory_order_release);
                m_cancel.store(true);
            }
            lock.unlock();
            m_doneCv.notify_one();
        }
        lock.lock();
    }
}
