#include "scheduler/ScheduleExecuter.h"

#include "engine/db/VrexEngine.h"
#include "platform/system/HeapRelease.h"
#include "platform/desktop/UiService.h"
#include "scheduler/DBOpenScope.h"
#include "scheduler/ExecuterMutex.h"

#include <exception>

namespace {

// What the engine records when something the engine itself does not catch ends a tick's work.
const char kUnknownFailure[] = "Exception error";

} // namespace

CScheduleExecuter::CScheduleExecuter(CVrexEngine* engine) : m_pEngine(engine)
{
    quillon::MapLargeBlocksApart();
}

CScheduleExecuter::~CScheduleExecuter()
{
    Stop();
    Join();
}

void CScheduleExecuter::Start()
{
    if (m_thread.joinable())
        return;
    m_pEngine->ResumeLaunching();
    PlanAtStart();
    m_thread = std::thread([this] { Run(); });
}

void CScheduleExecuter::PlanAtStart()
{
    std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
    try {
        CDBOpenScope scope(*m_pEngine);
        if (scope.IsOpen())
            m_pEngine->PlanAllSchedules();
    } catch (const std::exception& e) {
        m_pEngine->SetError(e.what());
    } catch (...) {
        m_pEngine->SetError(kUnknownFailure);
    }
}

void CScheduleExecuter::Stop()
{
    // At once, not at the next wait: the check running now must start no further launch order,
    // and the stop of the program's end must not be cleared by a run that would start.
    if (m_pEngine)
        m_pEngine->StopLaunching();
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bStop = true;
    }
    m_stopEvent.notify_all();
}

void CScheduleExecuter::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool CScheduleExecuter::WaitForStop(bool& tick)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    tick = !m_stopEvent.wait_for(lock, m_tick, [this] { return m_bStop || m_bRequested; });
    m_bRequested = false;
    return m_bStop;
}

void CScheduleExecuter::Run()
{
    bool tick = false;
    while (!WaitForStop(tick)) {
        bool used = false;
        bool checked = false;
        {
            std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
            if (tick)
                ++m_nTicks;
            // Whatever escapes the engine must not end the thread: the next tick works again.
            try {
                used = RunRequest();
            } catch (const std::exception& e) {
                m_pEngine->SetError(e.what());
                used = true;
            } catch (...) {
                m_pEngine->SetError(kUnknownFailure);
                used = true;
            }
            if (m_nTicks * kTickMs > kCheckAfterMs) {
                m_nTicks = 0;
                checked = true;
                try {
                    Check();
                } catch (const std::exception& e) {
                    m_pEngine->SetError(e.what());
                } catch (...) {
                    m_pEngine->SetError(kUnknownFailure);
                }
            }
        }
        if (used && m_requestUsed)
            m_requestUsed();
        // Once the dialog has the engine again and has been told: it need not wait for this.
        if (used || checked)
            quillon::GiveBackFreeHeap();
    }
}

void CScheduleExecuter::RequestRun(const CDBScheduleObj* schedule)
{
    m_bPending = false;
    m_pendingSchedule = CDBScheduleObj();
    if (!schedule)
        return;
    m_pendingSchedule = *schedule;
    m_bPending = true;
    // Not left to the end of the tick: the user waits for it.
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_bRequested = true;
    }
    m_stopEvent.notify_all();
}

bool CScheduleExecuter::RunPending()
{
    std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
    if (!RunRequest())
        return false;
    quillon::GiveBackFreeHeap();
    return true;
}

bool CScheduleExecuter::RunRequest()
{
    std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
    if (!m_bPending)
        return false;
    // A request is used up once, also when nothing could run or the run threw.
    m_bPending = false;
    const CDBScheduleObj schedule = m_pendingSchedule;
    CDBOpenScope scope(*m_pEngine);
    if (scope.IsOpen())
        m_pEngine->RunNow(&schedule);
    return true;
}

void CScheduleExecuter::CheckSchedules()
{
    std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
    Check();
    quillon::GiveBackFreeHeap();
}

void CScheduleExecuter::Check()
{
    std::lock_guard<quillon::CTimedRecursiveMutex> lock(ExecuterMutex());
    const quillon::CWaitCursor wait;
    CDBOpenScope scope(*m_pEngine);
    if (scope.IsOpen())
        m_pEngine->PlanAndRunAllDue();
}
