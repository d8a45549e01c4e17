#pragma once
// Work on the files of one put done ahead of the run by a few threads, and taken back by the run's
// thread one task at a time in the order the tasks were added. Everything that reports (log lines,
// rows, statistics, progress, the stop) stays on the run's thread: a task only prepares, and what
// it prepared takes effect when the run's thread takes it and commits it. A task that is never
// taken is destroyed, which must undo whatever it prepared.
//
// The look-ahead is bounded by a number of tasks and of bytes. A worker takes the oldest tasks
// that share a group (one folder's files) at once, a few dozen at most: files of one folder are
// quicker to make one after another on one thread than spread over all of them.
//
// A task runs with the pool's cancel flag, which it looks at between pieces of its work: the end
// of the pool sets it, so that the end waits for no long task. A task that runs short of what the
// system gives (descriptors, disk room) halts the look-ahead: the flag is set, no other task is
// begun, and the caller gives back what the tasks made ahead hold and goes on without them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPutAhead {
public:
    class CTask {
    public:
        CTask(size_t index, uint64_t bytes, std::string group)
            : m_index(index), m_bytes(bytes), m_group(std::move(group))
        {
        }
        virtual ~CTask() = default;
        CTask(const CTask&) = delete;
        CTask& operator=(const CTask&) = delete;
        // Runs on a worker thread; touches nothing but the task. cancel set: the pool ends, the
        // task may end unfinished. FALSE when it ran short of descriptors or disk room.
        virtual bool Run(const std::atomic<bool>& cancel) = 0;
        size_t GetIndex() const { return m_index; }

    private:
        friend class CPutAhead;
        size_t m_index;    // the file's place in the list
        uint64_t m_bytes;  // what the task costs the look-ahead
        std::string m_group;
        bool m_bClaimed = false;
        bool m_bDone = false;
    };

    CPutAhead(unsigned threads, size_t maxTasks, uint64_t maxBytes);
    // Cancels the tasks being run, stops the workers once they end, and destroys every task not
    // taken.
    ~CPutAhead();
    CPutAhead(const CPutAhead&) = delete;
    CPutAhead& operator=(const CPutAhead&) = delete;

    // TRUE while one more task fits the look-ahead (one always does when none is waiting).
    bool HasRoom() const;
    // TRUE when the look-ahead has emptied to half: adding one task after another as the run's
    // thread takes them would hand the workers single files, with a wake-up each.
    bool WantsMore() const;
    // Adds a task; the workers hear of it at the next Go (or when the look-ahead is full).
    void Add(std::unique_ptr<CTask> task);
    // Lets the workers at the tasks added, starting them the first time. FALSE when not one worker
    // could be started (the system gives the process no more threads): the tasks are never run
    // then. Workers that could not be started are not asked for again; those that were do it all.
    bool Go();
    // The oldest task once it has run (or once the look-ahead has halted before it was begun: it
    // then never runs); null when there is none.
    std::unique_ptr<CTask> TakeOldest();
    // TRUE once a task ran short of descriptors or disk room (see above).
    bool IsHalted() const { return m_bHalted.load(std::memory_order_acquire); }
    // The list place of the oldest task, or SIZE_MAX when there is none.
    size_t OldestIndex() const;
    // Hands back a task the run's thread is done with, to be destroyed by a worker (with what it
    // still holds: closing descriptors takes the run's thread time it need not spend). It counts
    // against the look-ahead until then.
    void Retire(std::unique_ptr<CTask> task);

private:
    void Work();
    size_t RetiredPerWakeUp() const;

    const unsigned m_threads;
    const size_t m_maxTasks;
    const uint64_t m_maxBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_workCv; // workers: a task was added, or the end
    std::condition_variable m_doneCv; // the run's thread: a task has run
    std::deque<std::unique_ptr<CTask>> m_tasks;
    std::vector<std::unique_ptr<CTask>> m_retired; // see Retire
    uint64_t m_bytes = 0;
    bool m_bStopping = false;
    bool m_bStartFailed = false; // a worker could not be started
    std::atomic<bool> m_bHalted{false};
    std::atomic<bool> m_cancel{false}; // see CTask::Run
    std::vector<std::thread> m_workers;
};
