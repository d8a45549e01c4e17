#pragma once
// Korvath's worker: a thread that wakes every tick, and at once when the user asks for a schedule
// with "Run Job Now", runs that schedule, and on every 61st tick lets the engine plan the due
// launch orders of every schedule and run them; the planning is also done once at its start,
// before the thread runs. It holds the executer mutex for the whole of a tick's work and never
// during its wait, so the dialog gets the engine between ticks.

#include "database/tables/DBScheduleObj.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CVrexEngine;

class CScheduleExecuter {
public:
    // The tick and the time after which the schedules are checked; the check runs on the tick at
    // which more than that many milliseconds of ticks have passed, the 61st.
    static constexpr int kTickMs = 500;
    static constexpr int kCheckAfterMs = 30000;

    // Works on the engine, which it does not own and which outlives it. Large blocks of the
    // process get mappings of their own from now on, and after each check or request the
    // memory its runs freed goes back to the system (by the thread once it has let go of the
    // mutex, by RunPending and CheckSchedules before they return), so Korvath's size stays flat
    // from one run to the next.
    explicit CScheduleExecuter(CVrexEngine* engine);
    // Stops the thread and waits for it.
    ~CScheduleExecuter();
    CScheduleExecuter(const CScheduleExecuter&) = delete;
    CScheduleExecuter& operator=(const CScheduleExecuter&) = delete;

    // The length of one tick's wait; only tests shorten it, before Start. The check still runs on
    // the 61st tick.
    void SetTickLength(std::chrono::milliseconds tick) { m_tick = tick; }
    // Called on the executer thread, without the mutex, after a tick used up a request, whether
    // it ran anything or not (the dialog clears its working state then). Set before Start.
    void SetRequestUsedNotice(std::function<void()> notice) { m_requestUsed = std::move(notice); }

    // Plans on the caller's thread, so that whoever shows the lists next sees them as they are:
    // launches cut off by a program that ended are waiting again, and due ones are planned. Then
    // starts the thread (once), whose checks run what is due.
    void Start();
    // Asks the loop to end at its next wait; a job that is running finishes first, and no launch
    // order starts after it. The job itself is stopped through the bus.
    void Stop();
    // Waits until the thread has ended (after Stop).
    void Join();
    bool IsRunning() const { return m_thread.joinable(); }

    // The schedule to run next, replacing an earlier request; none clears it. A schedule wakes
    // the thread at once, which runs it as soon as the caller has let go of the executer lock it
    // holds; the wake-up is no tick, so the checks come no sooner for it.
    void RequestRun(const CDBScheduleObj* schedule);
    // With the mutex held: runs the request, if any, once. FALSE when none was pending.
    bool RunPending();
    // With the mutex held: plans the due launch orders of every schedule and runs them.
    void CheckSchedules();

private:
    void Run();
    // With the mutex held: RunPending and CheckSchedules without giving the memory back, which
    // the thread does once it has let go of the mutex.
    bool RunRequest();
    void Check();
    // With the mutex held: the planning step of a check, at the start.
    void PlanAtStart();
    // Whether Stop was asked, after waiting at most one tick for it or for a request; tick tells
    // whether the whole tick passed.
    bool WaitForStop(bool& tick);

    CVrexEngine* m_pEngine;
    std::chrono::milliseconds m_tick{kTickMs};
    std::function<void()> m_requestUsed;

    std::mutex m_stopMutex;
    std::condition_variable m_stopEvent;
    bool m_bStop = false;
    // A request came during the wait.
    bool m_bRequested = false;

    // Touched only with the executer mutex held.
    CDBScheduleObj m_pendingSchedule;
    bool m_bPending = false;
    int m_nTicks = 0;

    std::thread m_thread;
};
