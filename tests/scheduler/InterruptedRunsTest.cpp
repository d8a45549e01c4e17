// Runs cut off and runs still going: a launch whose program was killed mid-copy, or whose run the
// program's end stopped, is taken up again by the next executer and ends with its new run, while
// a launch that another live program runs on the same database file is never taken twice, and one
// the user stopped stays failed. The other program is a forked child with its own connection and
// engine, as the two programs are two processes.

#include "KorvathFixture.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "scheduler/LockExecuter.h"
#include "tests/engine/RunRecorder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

using namespace korvath_test;
using namespace std::chrono_literals;

namespace {

// In the other program: after the run's first copied file, tells the test through the pipe, then
// waits until the test writes to the other pipe (or is killed meanwhile).
class PauseAfterFirstFile : public CListener {
public:
    PauseAfterFirstFile(int tell, int wait) : m_tell(tell), m_wait(wait)
    {
        CMsgBox::Instance().RegisterListener("PauseAfterFirstFile", this);
    }
    ~PauseAfterFirstFile() override { CMsgBox::Instance().Remove(this); }
    PauseAfterFirstFile(const PauseAfterFirstFile&) = delete;
    PauseAfterFirstFile& operator=(const PauseAfterFirstFile&) = delete;

    void OnMsg(CMsg* msg) override
    {
        if (m_done || CBusRecorder::Describe(*msg).rfind("record OK", 0) != 0)
            return;
        m_done = true;
        char byte = 1;
        if (write(m_tell, &byte, 1) != 1 || read(m_wait, &byte, 1) != 1)
            _exit(3);
    }

private:
    int m_tell;
    int m_wait;
    bool m_done = false;
};

enum class Start { kScheduled, kRunJobNow };

// The other program as a child: its own engine on the file runs the schedule (planned, or started
// with "Run Job Now") and pauses after its first file as above.
pid_t StartOtherProgram(const std::string& dbPath, const CDBScheduleObj& schedule, Start start,
    int tell, int wait)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    {
        CSQLiteDatabase db(dbPath);
        CVrexEngine engine(&db);
        PauseAfterFirstFile pause(tell, wait);
        if (start == Start::kScheduled)
            engine.PlanAllSchedules() && engine.RunAllDue();
        else
            engine.RunNow(&schedule);
    }
    _exit(0);
}

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

class InterruptedRunsTest : public KorvathTest {
protected:
    void SetUp() override
    {
        KorvathTest::SetUp();
        for (int i = 0; i < 20; ++i)
            WriteTextFile(m_src / "many" / ("f" + std::to_string(i) + ".txt"), Bytes(5000, i));
    }

    // The other program started on the schedule and past its first copied file, where it waits
    // until the test writes to wait.
    pid_t OtherProgramAtItsFirstFile(const CDBScheduleObj& schedule, Start start, Pipe& told, Pipe& wait)
    {
        const pid_t other = StartOtherProgram(m_dbPath, schedule, start, told.fds[1], wait.fds[0]);
        char byte = 0;
        EXPECT_GT(other, 0);
        EXPECT_EQ(read(told.fds[0], &byte, 1), 1) << "the other program's run never copied a file";
        return other;
    }

    // The other program killed there, as a crash or a power cut would end it.
    void KillOtherProgramAtItsFirstFile(const CDBScheduleObj& schedule, Start start)
    {
        Pipe told;
        Pipe wait;
        const pid_t other = OtherProgramAtItsFirstFile(schedule, start, told, wait);
        ASSERT_GT(other, 0);
        kill(other, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    bool HasRunningLaunch(int scheduleID) const
    {
        return Scalar("SELECT COUNT(*) FROM LaunchOrder WHERE Status = 2 AND ID_Schedule = " +
                      std::to_string(scheduleID)) != "0";
    }

    // The Details of the launch as the dialog shows them when the launch is clicked.
    std::string LaunchDetails(int scheduleID, const std::string& launchID)
    {
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        EXPECT_TRUE(m_doc.LoadSchedules()) << m_doc.GetEngine().GetError();
        const CDBScheduleObj* schedule = nullptr;
        for (const CDBObj* row : m_doc.GetSchedules()) {
            if (row->m_nID == scheduleID)
                schedule = static_cast<const CDBScheduleObj*>(row);
        }
        m_doc.SelectSchedule(schedule);
        for (const CDBObj* row : m_doc.GetLaunchOrders()) {
            if (std::to_string(row->m_nID) == launchID)
                m_doc.SelectLaunchOrder(static_cast<const CDBLaunchOrder*>(row));
        }
        return m_doc.GetDetailsText();
    }

    std::vector<std::string> TransOrderRows(int scheduleID) const
    {
        return Raw().Query("SELECT Status || ' ' || StatusDescription FROM TransOrder WHERE ID_Schedule = " +
                           std::to_string(scheduleID) + " ORDER BY ID");
    }
};

struct CutOffCase {
    const char* name;
    int repeat;
    Start start;
    const char* note;
};

} // namespace

TEST_F(InterruptedRunsTest, ALaunchKilledMidCopyRunsAgainAtTheNextCheckAndEndsProcessed)
{
    const CutOffCase cases[] = {
        {"nightly", CDBScheduleObj::RepeatDaily, Start::kScheduled, ""},
        {"by-hand", CDBScheduleObj::RepeatManually, Start::kRunJobNow, "Manual starting"},
    };
    for (const CutOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path usb = m_dir.Path() / c.name;
        fs::create_directories(usb);
        const CDBScheduleObj schedule = ScheduleJob(c.name, c.repeat, Local(2025, 7, 1, 8, 0), {}, usb);
        ASSERT_NO_FATAL_FAILURE(KillOtherProgramAtItsFirstFile(schedule, c.start));
        const std::vector<std::string> cutOff = LaunchRows(schedule.m_nID);
        ASSERT_EQ(cutOff, (std::vector<std::string>{std::string("2 Processing ") + c.note}));
        const std::string launchID = Scalar("SELECT ID FROM LaunchOrder WHERE ID_Schedule = " +
                                            std::to_string(schedule.m_nID));

        // The next executer's check takes it up and runs it to its end.
        StartExecuter(10ms);
        ASSERT_TRUE(WaitUntil([&] { return HasFinishedLaunch(schedule.m_nID); }, 60s));
        m_executer->Stop();
        m_executer->Join();
        m_executer.reset();

        // The same row, now ended by its new run.
        EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{std::string("3 Processed ") + c.note}));
        EXPECT_EQ(Scalar("SELECT ID FROM LaunchOrder WHERE ID_Schedule = " + std::to_string(schedule.m_nID)),
            launchID);
        const std::vector<std::string> orders = TransOrderRows(schedule.m_nID);
        ASSERT_EQ(orders.size(), 2u);
        EXPECT_EQ(orders[0].rfind("4 FAILInterrupted", 0), 0u) << orders[0];
        EXPECT_EQ(orders[1], "3 Processed");
        // A log row of the cut-off transfer order says so.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LogStatus WHERE Status = 2 AND StatusDescription LIKE "
                         "'FAILInterrupted%' AND ID_TransOrder = (SELECT MIN(ID) FROM TransOrder WHERE "
                         "ID_LaunchOrder = " + launchID + ")"),
            "1");
        std::vector<std::string> whole = {"reports"};
        for (const std::string& path : Tree(m_src))
            whole.push_back("reports/" + path);
        EXPECT_EQ(Tree(usb), whole);
        EXPECT_TRUE(SameBytes(m_src / "many" / "f19.txt", usb / "reports" / "many" / "f19.txt"));
    }
}

TEST_F(InterruptedRunsTest, ALaunchAnotherLiveProgramRunsIsNeverTakenTwice)
{
    const CDBScheduleObj schedule =
        ScheduleJob("nightly", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    Pipe told;
    Pipe wait;
    const pid_t other = OtherProgramAtItsFirstFile(schedule, Start::kScheduled, told, wait);
    ASSERT_GT(other, 0);
    char byte = 0;

    // This program's checks while the other one runs it: planned and run nothing.
    {
        CSQLiteDatabase db(m_dbPath);
        CVrexEngine engine(&db);
        for (int check = 0; check < 2; ++check) {
            EXPECT_TRUE(engine.PlanAllSchedules()) << engine.GetError();
            EXPECT_TRUE(engine.RunAllDue()) << engine.GetError();
        }
    }
    EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"2 Processing "}));
    EXPECT_EQ(TransOrderRows(schedule.m_nID), (std::vector<std::string>{"1 Pending"}));

    ASSERT_EQ(write(wait.fds[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"3 Processed "}));
    EXPECT_EQ(TransOrderRows(schedule.m_nID), (std::vector<std::string>{"3 Processed"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE '%Interrupted%'"), "0");
}

TEST_F(InterruptedRunsTest, TheStartPutsACutOffLaunchBackBeforeAnyoneReadsTheLists)
{
    const CDBScheduleObj schedule =
        ScheduleJob("nightly", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
    ASSERT_NO_FATAL_FAILURE(KillOtherProgramAtItsFirstFile(schedule, Start::kScheduled));
    ASSERT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"2 Processing "}));

    // With an hour's tick no check comes: what the start did alone.
    StartExecuter(std::chrono::hours(1));
    EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"1 Pending "}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE 'FAILInterrupted%'"), "1");
}

namespace {

// On the executer's thread: holds the run after its fifth copied file until the test lets it go
// (the bus is the run's while it holds, so the test lets go before it sends), and slows every
// file after it, so that what the test sends next comes in the middle of the run.
class HoldAtTheFifthFile : public CListener {
public:
    HoldAtTheFifthFile() { CMsgBox::Instance().RegisterListener("HoldAtTheFifthFile", this); }
    ~HoldAtTheFifthFile() override { CMsgBox::Instance().Remove(this); }
    HoldAtTheFifthFile(const HoldAtTheFifthFile&) = delete;
    HoldAtTheFifthFile& operator=(const HoldAtTheFifthFile&) = delete;

    void OnMsg(CMsg* msg) override
    {
        if (CBusRecorder::Describe(*msg).rfind("record OK", 0) != 0)
            return;
        if (++m_copied > 5)
            std::this_thread::sleep_for(20ms);
        if (m_copied != 5)
            return;
        held = true;
        WaitUntil([this] { return released.load(); }, 60s);
    }

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};

private:
    int m_copied = 0;
};

} // namespace

TEST_F(InterruptedRunsTest, ARunCutByTheProgramsEndRunsAgainOnItsRowAndAStopAloneFailsIt)
{
    const struct {
        const char* name;
        bool programEnds;
    } cases[] = {{"the program ends", true}, {"Stop in the dialog", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path usb = m_dir.Path() / (c.programEnds ? "ends" : "stop");
        fs::create_directories(usb);
        const CDBScheduleObj schedule =
            ScheduleJob(usb.filename().string(), CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0), {}, usb);
        {
            HoldAtTheFifthFile hold;
            StartExecuter(10ms);
            ASSERT_TRUE(WaitUntil([&] { return hold.held.load(); }, 60s));
            // The program's end as the dialog makes it, or the dialog's Stop alone.
            if (c.programEnds)
                m_executer->Stop();
            hold.released = true;
            CMsgSend(MSG_STOP, 1);
            ASSERT_TRUE(WaitUntil([&] { return !HasRunningLaunch(schedule.m_nID); }, 60s));
            m_executer->Stop();
            m_executer->Join();
            m_executer.reset();
        }
        const std::string launchID = Scalar("SELECT ID FROM LaunchOrder WHERE ID_Schedule = " +
                                            std::to_string(schedule.m_nID));
        const std::string ended = "SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                                  "'FAILInterrupted: the program was ended during the run%' AND "
                                  "ID_TransOrder IN (SELECT ID FROM TransOrder WHERE ID_LaunchOrder = " +
                                  launchID + ")";
        // The words of a Stop, in the attempt's log rows and transfer order.
        const std::string aborted =
            "SELECT (SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE '%Aborted by user%') + "
            "(SELECT COUNT(*) FROM TransOrder WHERE StatusDescription LIKE '%Aborted by user%')";
        // The attempt's transfer order, as the Details list it.
        const std::vector<std::string> attempt = TransOrderRows(schedule.m_nID);
        const std::string details = LaunchDetails(schedule.m_nID, launchID);
        ASSERT_EQ(attempt.size(), 1u);
        if (!c.programEnds) {
            ASSERT_EQ(LaunchRows(schedule.m_nID).size(), 1u);
            EXPECT_EQ(LaunchRows(schedule.m_nID)[0].rfind("4 FAIL", 0), 0u) << LaunchRows(schedule.m_nID)[0];
            EXPECT_EQ(Scalar(ended), "0");
            EXPECT_EQ(attempt[0], "4 FAILAborted by user: ");
            EXPECT_NE(details.find("Status:.......FAILAborted by user:"), std::string::npos) << details;
            EXPECT_EQ(Scalar(aborted), "3");
            // Nothing puts a failed launch back.
            CSQLiteDatabase db(m_dbPath);
            CVrexEngine engine(&db);
            EXPECT_TRUE(engine.PlanAllSchedules()) << engine.GetError();
            EXPECT_EQ(LaunchRows(schedule.m_nID)[0].rfind("4 FAIL", 0), 0u);
            continue;
        }
        EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"1 Pending "}));
        // One row says why, on the file the end cut off; nothing reads as a Stop.
        EXPECT_EQ(Scalar(ended), "1");
        EXPECT_EQ(Scalar(aborted), "0");
        EXPECT_EQ(attempt[0], "4 FAILInterrupted: the program was ended during the run; the launch runs again: ");
        EXPECT_NE(details.find("Status:.......FAILInterrupted: the program was ended during the run; the "
                               "launch runs again:"),
            std::string::npos)
            << details;
        EXPECT_EQ(details.find("Aborted by user"), std::string::npos) << details;
        EXPECT_LT(Tree(usb).size(), Tree(m_src).size() + 1);

        // The next start's check runs the same launch order to its end.
        StartExecuter(10ms);
        ASSERT_TRUE(WaitUntil([&] { return HasFinishedLaunch(schedule.m_nID); }, 60s));
        m_executer->Stop();
        m_executer->Join();
        m_executer.reset();
        EXPECT_EQ(LaunchRows(schedule.m_nID), (std::vector<std::string>{"3 Processed "}));
        EXPECT_EQ(Scalar("SELECT ID FROM LaunchOrder WHERE ID_Schedule = " + std::to_string(schedule.m_nID)),
            launchID);
        std::vector<std::string> whole = {"reports"};
        for (const std::string& path : Tree(m_src))
            whole.push_back("reports/" + path);
        EXPECT_EQ(Tree(usb), whole);
    }
}
