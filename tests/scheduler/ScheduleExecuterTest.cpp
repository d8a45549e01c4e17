// The executer over a real database file, real job files and real folders: when it checks the
// schedules, how "Run Job Now" requests are taken, stored and used up, how it stops, and what it
// does when the database is gone or a run throws.

#include "KorvathFixture.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "scheduler/ExecuterMutex.h"
#include "scheduler/LockExecuter.h"
#include "scheduler/LockExecuterException.h"
#include "support/RecordingUi.h"
#include "tests/engine/RunRecorder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace korvath_test;
using namespace std::chrono_literals;

namespace {

const char kOpenFailure[] =
    "Application cannot start due the following reason:\nUnable to open database";

// What the dialog's listener does on the executer's thread: it only queues a description of the
// message with the thread it came on.
class QueueingListener : public CListener {
public:
    QueueingListener() { CMsgBox::Instance().RegisterListener("CMainDialog", this); }
    ~QueueingListener() override { CMsgBox::Instance().Remove(this); }
    QueueingListener(const QueueingListener&) = delete;
    QueueingListener& operator=(const QueueingListener&) = delete;

    void OnMsg(CMsg* msg) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(CBusRecorder::Describe(*msg));
        m_threads.push_back(std::this_thread::get_id());
    }
    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_queue;
    std::vector<std::thread::id> m_threads;
};

// Holds a run at its start (on the executer thread, with the executer mutex held) until the test
// lets it go.
class RunGate : public CListener {
public:
    RunGate() { CMsgBox::Instance().RegisterListener("RunGate", this); }
    ~RunGate() override
    {
        Open();
        CMsgBox::Instance().Remove(this);
    }
    RunGate(const RunGate&) = delete;
    RunGate& operator=(const RunGate&) = delete;

    void OnMsg(CMsg* msg) override
    {
        if (msg->GetId() != MSG_RUN_START)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_bHeld = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bOpen; });
    }
    void WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bHeld; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_bHeld = false;
    bool m_bOpen = false;
};

// Counts the files a job has copied; from the fifth on the disk is slow, so that what the test
// does next comes in the middle of the job.
class SlowFromTheFifthFile : public CListener {
public:
    explicit SlowFromTheFifthFile(std::atomic<int>& count) : m_count(count) {}
    void OnMsg(CMsg* msg) override
    {
        if (CBusRecorder::Describe(*msg).rfind("record OK", 0) == 0)
            ++m_count;
        if (m_count >= 5)
            std::this_thread::sleep_for(1ms);
    }

private:
    std::atomic<int>& m_count;
};

// Asks for a run the way the dialog does: under the executer lock.
void RequestUnderLock(CScheduleExecuter& executer, const CDBScheduleObj* schedule)
{
    const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
    executer.RequestRun(schedule);
}

} // namespace

TEST_F(KorvathTest, ADueDailyScheduleRunsAtTheFirstCheckAndNotBefore)
{
    const CDBScheduleObj daily =
        ScheduleJob("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    // 61 ticks of at least 40 ms each: the check cannot come before 2.44 s. The start plans it,
    // before anyone could read the lists; only the check runs it.
    const auto started = std::chrono::steady_clock::now();
    StartExecuter(40ms);
    EXPECT_EQ(LaunchRows(daily.m_nID), (std::vector<std::string>{"1 Pending "})) << "not planned at the start";
    std::this_thread::sleep_until(started + 1500ms);
    EXPECT_EQ(LaunchRows(daily.m_nID), (std::vector<std::string>{"1 Pending "})) << "run before the check";
    EXPECT_TRUE(Tree(m_usb).empty());

    ASSERT_TRUE(WaitUntil([&] { return HasFinishedLaunch(daily.m_nID); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 61 * 40ms);
    EXPECT_EQ(LaunchRows(daily.m_nID), (std::vector<std::string>{"3 Processed "}));
    EXPECT_TRUE(SameBytes(m_src / "a.txt", m_usb / "reports" / "a.txt"));
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
    // Between operations the database is closed and the engine is off the bus.
    ASSERT_TRUE(WaitUntil([&] {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        return !m_doc.GetEngine().IsDatabaseOpen();
    }));
    EXPECT_EQ(CMsgBox::Instance().FindListener(&m_doc.GetEngine()), nullptr);
}

TEST_F(KorvathTest, RunJobNowRunsAtTheNextTickWhateverTheRepeat)
{
    // Neither is due: one runs on a timer that has not come, one only by hand.
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    const CDBScheduleObj once =
        ScheduleJob("once", CDBScheduleObj::RepeatOnce, Local(2030, 1, 1, 8, 0));
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    // The program's own tick.
    m_executer->Start();

    for (const CDBScheduleObj* schedule : {&manual, &once}) {
        fs::remove_all(m_usb / "reports");
        const int before = used;
        RequestUnderLock(*m_executer, schedule);
        ASSERT_TRUE(WaitUntil([&] { return used > before; })) << schedule->m_strName;
        EXPECT_EQ(LaunchRows(schedule->m_nID),
            (std::vector<std::string>{"3 Processed Manual starting"}))
            << schedule->m_strName;
        EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
    }
    // A request is used up once.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LaunchOrder"), "2");
}

TEST_F(KorvathTest, RunJobNowStartsAtOnceNotAtTheEndOfTheTick)
{
    // With an hour's tick only the request itself can wake the thread; the schedule checks keep
    // their own count of ticks and do not come sooner for it.
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    const CDBScheduleObj daily =
        ScheduleJob("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(std::chrono::hours(1));
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    m_executer->Start();
    for (int i = 1; i <= 3; ++i) {
        RequestUnderLock(*m_executer, &manual);
        ASSERT_TRUE(WaitUntil([&] { return used == i; }, 120s)) << "request " << i;
    }
    EXPECT_EQ(LaunchRows(manual.m_nID), (std::vector<std::string>(3, "3 Processed Manual starting")));
    EXPECT_TRUE(SameBytes(m_src / "sub" / "b.bin", m_usb / "reports" / "sub" / "b.bin"));
    // Planned at the start, run only by a check, which no request brings.
    EXPECT_EQ(LaunchRows(daily.m_nID), (std::vector<std::string>{"1 Pending "}));
}

TEST_F(KorvathTest, ASecondRequestBeforeTheTickReplacesTheFirst)
{
    const CDBScheduleObj first =
        ScheduleJob("first", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    const CDBScheduleObj second =
        ScheduleJob("second", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(20ms);
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    m_executer->Start();
    {
        // No tick can come between the two while the lock is held.
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        m_executer->RequestRun(&first);
        m_executer->RequestRun(&second);
    }
    ASSERT_TRUE(WaitUntil([&] { return used > 0; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(LaunchRows(first.m_nID).empty());
    EXPECT_EQ(LaunchRows(second.m_nID), (std::vector<std::string>{"3 Processed Manual starting"}));

    // No schedule: the request is cleared and nothing runs.
    {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        m_executer->RequestRun(&first);
        m_executer->RequestRun(nullptr);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(used, 1);
    EXPECT_TRUE(LaunchRows(first.m_nID).empty());
}

TEST_F(KorvathTest, ARequestWhileACheckHoldsTheMutexTimesOutAndIsNotStored)
{
    const CDBScheduleObj daily =
        ScheduleJob("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    const CDBScheduleObj other =
        ScheduleJob("other", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    RunGate gate;
    CScheduleExecuter& executer = StartExecuter(10ms);
    // The check's run of the due schedule is held at its start, the mutex with it.
    gate.WaitHeld();

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_THROW(RequestUnderLock(executer, &other), CLockExecuterException);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 4900ms) << "gave up before its wait";
    try {
        const CLockExecuter lock(100);
        FAIL() << "the mutex was free";
    } catch (const CLockExecuterException& e) {
        EXPECT_STREQ(e.what(), "CLockExecuter time out");
    }
    gate.Open();

    ASSERT_TRUE(WaitUntil([&] { return HasFinishedLaunch(daily.m_nID); }));
    // Many ticks later the request has still not come.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(LaunchRows(other.m_nID).empty());
}

TEST_F(KorvathTest, StopWhileWaitingEndsTheThreadWithoutWaitingForTheTick)
{
    // With an hour's tick, only the stop can end the wait.
    CScheduleExecuter& executer = StartExecuter(std::chrono::hours(1));
    std::this_thread::sleep_for(50ms);
    auto stopped = std::async(std::launch::async, [&executer] {
        executer.Stop();
        executer.Join();
    });
    EXPECT_EQ(stopped.wait_for(60s), std::future_status::ready);

    // And at the program's own tick.
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->Start();
    std::this_thread::sleep_for(700ms);
    m_executer->Stop();
    m_executer->Join();
    EXPECT_FALSE(m_executer->IsRunning());
}

TEST_F(KorvathTest, WithTheDatabaseFileGoneEveryTickDoesNothingAndShowsNothing)
{
    const CDBScheduleObj daily =
        ScheduleJob("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    quillon::CRecordingUi ui;
    ASSERT_TRUE(fs::remove(m_dbPath));
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(10ms);
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    m_executer->Start();
    RequestUnderLock(*m_executer, &daily);
    ASSERT_TRUE(WaitUntil([&] { return used == 1; }));
    // Past two checks.
    std::this_thread::sleep_for(61 * 2 * 10ms + 500ms);
    m_executer->Stop();
    m_executer->Join();

    EXPECT_FALSE(fs::exists(m_dbPath)) << "no empty database file is made";
    EXPECT_EQ(m_doc.GetEngine().GetError(), kOpenFailure);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(ui.waitCursorDepth, 0) << "every wait cursor ended";
    EXPECT_TRUE(Tree(m_usb).empty());
}

TEST_F(KorvathTest, AJobsMessagesArriveOnTheExecuterThreadInTheRunnersOrder)
{
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    QueueingListener listener;
    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(20ms);
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    m_executer->Start();
    RequestUnderLock(*m_executer, &manual);
    ASSERT_TRUE(WaitUntil([&] { return used == 1; }));

    const std::vector<std::string> lines = listener.Lines();
    ASSERT_FALSE(lines.empty());
    const std::vector<std::thread::id> threads = listener.Threads();
    for (const std::thread::id& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, threads.front()) << "every message on one thread";
    }
    // The run's frame, and each file copied between its start and end records.
    auto at = [&lines](const std::string& prefix) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        }
        return -1L;
    };
    const long start = at("run start");
    const long begin = at("record RUNJOB");
    const long a = at("record OK");
    const long endJob = at("record ENDJOB");
    const long end = static_cast<long>(
        std::find(lines.rbegin(), lines.rend(), "run end").base() - lines.begin()) - 1;
    EXPECT_EQ(start, 0);
    EXPECT_LT(start, begin);
    EXPECT_LT(begin, a);
    EXPECT_LT(a, endJob);
    EXPECT_LT(endJob, end);
    EXPECT_EQ(end, static_cast<long>(lines.size()) - 1) << ::testing::PrintToString(lines);
}

TEST_F(KorvathTest, AListenerThatTakesTheLockInsideADeliveryDoesNotDeadlock)
{
    // Many small files make a run of many messages.
    for (int i = 0; i < 200; ++i)
        WriteTextFile(m_src / "many" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));

    // On the executer's thread, inside a delivery and under its own queue lock, the listener takes
    // the document's lock (the executer's own mutex there). The dialog's thread takes the queue
    // lock and the document lock one after the other, never one inside the other.
    class LockingListener : public CListener {
    public:
        void OnMsg(CMsg* msg) override
        {
            std::lock_guard<std::mutex> queueLock(queueMutex);
            queue.push_back(CBusRecorder::Describe(*msg));
            try {
                const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
                ++taken;
            } catch (const CLockExecuterException&) {
                ++timedOut;
            }
        }
        std::mutex queueMutex;
        std::vector<std::string> queue;
        std::atomic<int> taken{0};
        std::atomic<int> timedOut{0};
    } listener;
    CMsgBox::Instance().RegisterListener("CMainDialog", &listener);

    std::atomic<int> used{0};
    m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
    m_executer->SetTickLength(5ms);
    m_executer->SetRequestUsedNotice([&used] { ++used; });
    m_executer->Start();

    auto dialog = std::async(std::launch::async, [&] {
        RequestUnderLock(*m_executer, &manual);
        size_t taken = 0;
        while (used == 0) {
            {
                std::lock_guard<std::mutex> queueLock(listener.queueMutex);
                taken = listener.queue.size();
            }
            try {
                const CLockExecuter lock(50);
                m_doc.LoadSchedules();
            } catch (const CLockExecuterException&) {
            }
        }
        return taken;
    });
    const bool finished = dialog.wait_for(60s) == std::future_status::ready;
    if (!finished) {
        ADD_FAILURE() << "deadlock";
        std::_Exit(1);
    }
    CMsgBox::Instance().Remove(&listener);
    EXPECT_GT(listener.taken, 0);
    EXPECT_EQ(listener.timedOut, 0);
    EXPECT_EQ(LaunchRows(manual.m_nID), (std::vector<std::string>{"3 Processed Manual starting"}));
    EXPECT_EQ(Tree(m_usb / "reports" / "many").size(), 200u);
}

namespace {

// The program's engine, with a run that throws the first time.
class ThrowingEngine : public CVrexEngine {
public:
    bool RunNow(const CDBScheduleObj* schedule) override
    {
        if (!thrown.exchange(true))
            throw std::runtime_error("out of luck");
        return CVrexEngine::RunNow(schedule);
    }
    std::atomic<bool> thrown{false};
};

} // namespace

TEST_F(KorvathTest, AnExceptionFromARunDoesNotEndTheThread)
{
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    ThrowingEngine engine;
    std::atomic<int> used{0};
    CScheduleExecuter executer(&engine);
    executer.SetTickLength(10ms);
    executer.SetRequestUsedNotice([&used] { ++used; });
    executer.Start();

    RequestUnderLock(executer, &manual);
    ASSERT_TRUE(WaitUntil([&] { return used == 1; }));
    {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        EXPECT_EQ(engine.GetError(), "out of luck");
        EXPECT_FALSE(engine.IsDatabaseOpen()) << "the scope closed the database on the way out";
    }
    RequestUnderLock(executer, &manual);
    ASSERT_TRUE(WaitUntil([&] { return used == 2; }));
    EXPECT_EQ(LaunchRows(manual.m_nID), (std::vector<std::string>{"3 Processed Manual starting"}));
    executer.Stop();
    executer.Join();
}

TEST_F(KorvathTest, TheProgramsEndWhileAJobRunsFinishesItsRowsBeforeTheThreadEnds)
{
    for (int i = 0; i < 400; ++i)
        WriteTextFile(m_src / "many" / ("f" + std::to_string(i) + ".txt"), Bytes(2000, i));
    const CDBScheduleObj manual =
        ScheduleJob("manual", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0));
    // The program's end, asked once the job has copied a few files: the job is stopped through
    // the bus, the executer is stopped and waited for.
    std::atomic<int> copied{0};
    SlowFromTheFifthFile counter(copied);
    CMsgBox::Instance().RegisterListener("Counter", &counter);
    CScheduleExecuter& executer = StartExecuter(10ms);
    RequestUnderLock(executer, &manual);
    ASSERT_TRUE(WaitUntil([&] { return copied >= 5; }));
    // As the dialog ends it.
    executer.Stop();
    CMsgSend(MSG_STOP, 1);
    executer.Join();
    CMsgBox::Instance().Remove(&counter);

    // The run was cut off by the program's end, not failed: its launch order waits again, and a
    // log row says why. Nothing is left half-written in the database.
    EXPECT_EQ(LaunchRows(manual.m_nID), (std::vector<std::string>{"1 Pending Manual starting"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                     "'FAILInterrupted: the program was ended during the run%'"),
        "1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TransOrder WHERE Status NOT IN (1, 3, 4)"), "0");
    EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
}

TEST_F(KorvathTest, TheProgramsEndDuringTheFirstOfTwoDueRunsStartsNothingMore)
{
    for (int i = 0; i < 400; ++i)
        WriteTextFile(m_src / "many" / ("f" + std::to_string(i) + ".txt"), Bytes(2000, i));
    const fs::path secondSource = m_dir.Path() / "second";
    const fs::path secondUsb = m_dir.Path() / "second-usb";
    WriteTextFile(secondSource / "c.txt", "gamma\n");
    fs::create_directories(secondUsb);
    const CDBScheduleObj first = ScheduleJob("first", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    const CDBScheduleObj second =
        ScheduleJob("second", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0), secondSource, secondUsb);
    // The end comes in the middle of the first run.
    std::atomic<int> copied{0};
    SlowFromTheFifthFile counter(copied);
    CMsgBox::Instance().RegisterListener("Counter", &counter);
    CScheduleExecuter& executer = StartExecuter(10ms);
    ASSERT_TRUE(WaitUntil([&] { return copied >= 5; }, 60s));
    // The program's end, as the dialog makes it.
    executer.Stop();
    CMsgSend(MSG_STOP, 1);
    executer.Join();
    CMsgBox::Instance().Remove(&counter);

    // The first waits again, the run the end cut off to be made whole at the next start.
    EXPECT_EQ(LaunchRows(first.m_nID), (std::vector<std::string>{"1 Pending "}));
    // The second was never started: it waits for the next start of the program.
    EXPECT_EQ(LaunchRows(second.m_nID), (std::vector<std::string>{"1 Pending "}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TransOrder WHERE ID_Schedule = " + std::to_string(second.m_nID)), "0");
    EXPECT_TRUE(Tree(secondUsb).empty());
}
