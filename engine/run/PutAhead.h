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
// The run's thread adds, takes and retires (one thread: the pool's bookkeeping of what it added
// is its own and needs no lock). When it is ahead of the workers it sleeps until a run of tasks
// has been made, not one: the oldest and the next few of the same worker's turn, as long as they
// are small (a large file is never waited for beside the oldest) and no stop was asked for. Workers
// wake it only when it sleeps on a task of their turn.
//
// A task runs with the pool's cancel flag, which it looks at between pieces of its work: the end
// of the pool sets it, so that the end waits for no long task; so does a stop the run's thread
// hears while it sleeps on a task, so that the run waits for a piece of that task's work at most
// (the run ends at the file at hand: no task is needed after it). A task that runs short of what
// the system gives (descriptors, disk room) halts the look-ahead: the flag is set, no other task
// is begun, and the caller gives back what the tasks made ahead hold and goes on without them.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
        // Runs on a worker once the run's thread retired the task: lets go of what it holds that
        // takes time to give back (descriptors). TRUE when that is all it holds: it is then
        // destroyed on the run's thread, which made it (memory made on one thread and given back
        // on another has both wait on the allocator's lock). FALSE: the worker destroys it.
        virtual bool Close() { return false; }
        size_t GetIndex() const { return m_index; }
        // What the task costs the look-ahead: the bytes of its file.
        uint64_t GetBytes() const { return m_bytes; }

    private:
        friend class CPutAhead;
        size_t m_index;    // the file's place in the list
        uint64_t m_bytes;  // what the task costs the look-ahead
        std::string m_group;
        uint64_t m_number = 0; // its place among the tasks added, from 1
        std::atomic<bool> m_bDone{false}; // set by the worker without the lock
    };

    // stop, when given, is the run's stop request: once it is set the run's thread is woken for
    // the oldest task alone, as the run ends after the file at hand. Whoever sets it wakes nobody:
    // the run's thread, asleep on a task, looks at it every 50 ms, and once it is set cancels the
    // tasks (see above).
    CPutAhead(unsigned threads, size_t maxTasks, uint64_t maxBytes, const std::atomic<bool>* stop = nullptr);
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
    // Adds a task; the workers hear of it at the next Go, or Take.
    void Add(std::unique_ptr<CTask> task);
    // Lets the workers at the tasks added, starting them the first time. FALSE when not one worker
    // could be started (the system gives the process no more threads): the tasks are never run
    // then. Workers that could not be started are not asked for again; those that were do it all.
    bool Go();
    // Called on the run's thread while it sleeps on a task that has not run yet, each time it
    // looks at the stop (see above), without the pool's lock: the task goes on meanwhile, and may
    // be asked how far it got. What the call lets happen on this thread (the window's events, a
    // Stop pressed there) is heard at once.
    using WhileWaiting = std::function<void(const CTask& task)>;
    // The task of list place index once it has run (or once the look-ahead has halted before it
    // was begun: it then never runs). Those of earlier places are destroyed on the way: their
    // files were not put. Null when the oldest task left is of a later place, or there is none.
    // The tasks right behind it that have run come along under the same lock, for the next takes.
    std::unique_ptr<CTask> Take(size_t index, const WhileWaiting& whileWaiting = {});
    // The oldest task as Take gives it; null when there is none.
    std::unique_ptr<CTask> TakeOldest();
    // TRUE once a task ran short of descriptors or disk room (see above).
    bool IsHalted() const { return m_bHalted.load(std::memory_order_acquire); }
    // The list place of the oldest task, or SIZE_MAX when there is none.
    size_t OldestIndex() const;
    // Hands back a task the run's thread is done with, to be closed by a worker (with what it still
    // holds: closing descriptors takes the run's thread time it need not spend; see CTask::Close).
    // It counts against the look-ahead until then. The workers are handed what was retired, and
    // give back what they closed, at the next Take or Go, with the lock those take anyway.
    void Retire(std::unique_ptr<CTask> task);

private:
    // Which workers a hand-over should wake: all for tasks added, one for a batch of retired ones.
    enum class Wake { kNone, kOne, kAll };
    // Under the lock: moves what the run's thread added and retired where the workers see it, and
    // what they closed into closed.
    Wake HandOverLocked(std::vector<std::unique_ptr<CTask>>& closed);
    // Under the lock: waits until the oldest task may be taken; with a stop, cancels the tasks
    // first.
    void WaitForOldestLocked(std::unique_lock<std::mutex>& lock, const WhileWaiting& whileWaiting);
    // After a worker ran the task at place done of its turn (numbers and bytes: the turn's
    // tasks'): wakes the run's thread if it sleeps on a task of the turn up to there and has
    // waited long enough (see kTasksPerWakeUp).
    void WakeTakerIfDue(const std::vector<uint64_t>& numbers, const std::vector<uint64_t>& bytes, size_t done);
    void Work();
    size_t RetiredPerWakeUp() const;

    const unsigned m_threads;
    const size_t m_maxTasks;
    const uint64_t m_maxBytes;
    const std::atomic<bool>* const m_pStop;
    mutable std::mutex m_mutex;
    std::condition_variable m_workCv; // workers: a task was added, or the end
    std::condition_variable m_doneCv; // the run's thread: the tasks it waits for have run
    std::deque<std::unique_ptr<CTask>> m_tasks; // changed by the run's thread under the lock
    // The tasks at the front of m_tasks a worker has claimed (under the lock). A turn claims the
    // oldest unclaimed tasks and tasks are added behind, so the claimed ones are always the first.
    size_t m_claimed = 0;
    std::vector<std::unique_ptr<CTask>> m_retired; // see Retire
    std::vector<std::unique_ptr<CTask>> m_closed;  // retired and closed, to be destroyed
    // The run's thread's own: tasks added and retired since the workers were last handed them,
    // the bytes of the tasks not taken, the number of the last task added.
    std::vector<std::unique_ptr<CTask>> m_added;
    std::vector<std::unique_ptr<CTask>> m_handBack;
    // Tasks that had run, moved from the front of m_tasks along with a task taken: the next takes
    // find them here without the lock. Oldest first; they count against the look-ahead as before.
    std::deque<std::unique_ptr<CTask>> m_ready;
    uint64_t m_bytes = 0;
    uint64_t m_lastNumber = 0;
    std::atomic<size_t> m_retiring{0}; // retired and not yet closed
    std::atomic<uint64_t> m_waitFor{0}; // the number of the task the run's thread sleeps on
    bool m_bStopping = false;
    bool m_bStartFailed = false; // a worker could not be started
    std::atomic<bool> m_bHalted{false};
    std::atomic<bool> m_cancel{false}; // see CTask::Run
    std::vector<std::thread> m_workers;
};
