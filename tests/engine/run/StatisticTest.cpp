#include "engine/run/AutoRunner.h"
#include "engine/run/RunState.h"
#include "engine/run/Statistic.h"
#include "engine/run/TransferReporting.h"
#include "engine/run/Worker.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgSend.h"
#include "model/bus/ProgressMessages.h"
#include "tests/engine/RunRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using StatisticTest = RunStateTest;

TEST_F(StatisticTest, RunningNumbersNameTheRegistrations)
{
    CMsgBox& box = CMsgBox::Instance();
    const size_t before = box.GetCount();
    const int last = RunState::ListenerCounter.load();
    auto first = std::make_unique<CStatistic>();
    CStatistic second;
    EXPECT_EQ(first->GetNumberText(), std::to_string(last + 1));
    EXPECT_EQ(second.GetNumberText(), std::to_string(last + 2));
    EXPECT_EQ(first->GetListenerName(), first->GetNumberText());
    EXPECT_EQ(box.FindListener(first.get()), first.get());
    EXPECT_EQ(box.GetCount(), before + 2);
    EXPECT_EQ(second.GetTitle(), "");

    // A copy carries the number and the name but is not registered, and its end unlinks nothing.
    {
        CStatistic copy(second);
        EXPECT_EQ(copy.GetNumberText(), second.GetNumberText());
        EXPECT_EQ(copy.GetListenerName(), second.GetListenerName());
        EXPECT_EQ(box.FindListener(&copy), nullptr);
        EXPECT_EQ(box.GetCount(), before + 2);
    }
    EXPECT_EQ(box.FindListener(&second), &second);
    first.reset();
    EXPECT_EQ(box.GetCount(), before + 1);
    // Numbers only grow.
    CStatistic third;
    EXPECT_EQ(third.GetNumberText(), std::to_string(last + 3));
}

TEST_F(StatisticTest, StopMessageSetsTheFlagOfTheProcess)
{
    {
        // Nobody hears it while no statistics object is alive.
        CMsgSend stop(MSG_STOP, 1);
        EXPECT_FALSE(RunState::StopRequested.load());
    }
    CStatistic one;
    CStatistic two;
    struct Case {
        int value;
        bool stop;
    };
    const Case cases[] = {{1, true}, {0, false}, {1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        CMsgSend stop(MSG_STOP, c.value);
        EXPECT_EQ(RunState::StopRequested.load(), c.stop) << c.value;
    }
    // The object's own handler applies the same rule.
    CMsg direct(MSG_STOP, 1, 0);
    one.OnMsg(&direct);
    EXPECT_TRUE(RunState::StopRequested.load());
    CMsg other(MSG_RUN_START, 0, 0);
    one.OnMsg(&other);
    EXPECT_TRUE(RunState::StopRequested.load()) << "other messages change nothing";

    // From another thread, as the tray dialog sends it.
    RunState::ResetForRun();
    std::thread sender([] { CMsgSend stop(MSG_STOP, 1); });
    sender.join();
    EXPECT_TRUE(RunState::StopRequested.load());
    // A run that starts forgets it.
    RunState::ResetForRun();
    EXPECT_FALSE(RunState::StopRequested.load());

    // The program's end says so with b = 1; the user's Stop after it is the user's, and a run
    // that starts forgets whose it was.
    CMsgSend(MSG_STOP, 1, 1);
    EXPECT_TRUE(RunState::StopRequested.load());
    EXPECT_TRUE(RunState::StopEndsProgram.load());
    CMsgSend(MSG_STOP, 1);
    EXPECT_TRUE(RunState::StopRequested.load());
    EXPECT_FALSE(RunState::StopEndsProgram.load());
    CMsgSend(MSG_STOP, 1, 1);
    RunState::ResetForRun();
    EXPECT_FALSE(RunState::StopEndsProgram.load());
    CMsgSend(MSG_STOP, 0, 1);
    EXPECT_FALSE(RunState::StopRequested.load());
    EXPECT_FALSE(RunState::StopEndsProgram.load());
}

TEST_F(StatisticTest, TheBoundEngineReceivesRowsUntilItEnds)
{
    auto first = std::make_unique<CRecordingEngine>();
    CStatistic runner(first.get());
    EXPECT_EQ(RunState::BoundEngine, first.get());
    CStatistic file; // data files pass no engine and leave the binding alone
    EXPECT_EQ(RunState::BoundEngine, first.get());
    CountProcessed("a");
    EXPECT_EQ(first->rows.size(), 1u);

    CRecordingEngine second;
    CStatistic other(&second);
    EXPECT_EQ(RunState::BoundEngine, &second);
    first.reset(); // an engine that is no longer bound leaves the binding as it is
    EXPECT_EQ(RunState::BoundEngine, &second);

    {
        CRecordingEngine third;
        CStatistic last(&third);
        EXPECT_EQ(RunState::BoundEngine, &third);
    }
    // The bound engine ended: a later run writes no rows instead of writing through a dangling
    // pointer.
    EXPECT_EQ(RunState::BoundEngine, nullptr);
    CountProcessed("b");
    EXPECT_EQ(second.rows.size(), 0u);
}

// Stand-ins for the two runners: an operation runner with bar 1, and a whole-run runner derived
// from it with bar 2, as a run brackets itself and each of its operations with the same object.
class TestOperationRunner : public CStatistic, public CWorker {
public:
    void OnStart() override { ShowTransferProgress(); }
    void OnFinish() override
    {
        HideTransferProgress();
        WriteRunStatistics();
    }
};

class TestRunRunner : public TestOperationRunner {
public:
    void OnStart() override { ShowRunProgress(); }
    void OnFinish() override
    {
        HideRunProgress();
        WriteRunStatistics();
    }
};

const char* const kStatistics = "record STATUS TR:  | Errors: 0, Skipped: 0, Processed: 1, Total: 1\r\n";

TEST_F(StatisticTest, RunGuardMessageOrder)
{
    CBusRecorder bus;
    TestRunRunner runner;
    {
        CAutoRunner<TestRunRunner> run(&runner);
        CountProcessed("work");
    }
    EXPECT_EQ(bus.lines, (Lines{"run start", "bar 2 shown", "record OK Sys + | work", "bar 2 hidden", kStatistics,
                             "run end"}));

    // One operation on the same runner object uses the operation runner's own bar.
    bus.lines.clear();
    RunState::ResetForRun();
    {
        CAutoRunner<TestOperationRunner> operation(&runner);
        CountProcessed("work");
    }
    EXPECT_EQ(bus.lines, (Lines{"run start", "bar 1 shown", "record OK Sys + | work", "bar 1 hidden", kStatistics,
                             "run end"}));

    // Without a runner only the two messages.
    bus.lines.clear();
    { CAutoRunner<TestRunRunner> bare(nullptr); }
    EXPECT_EQ(bus.lines, (Lines{"run start", "run end"}));
}

TEST_F(StatisticTest, RunGuardClosesWhenTheWorkThrows)
{
    CBusRecorder bus;
    TestRunRunner runner;
    try {
        CAutoRunner<TestRunRunner> run(&runner);
        CountProcessed("work");
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(bus.lines, (Lines{"run start", "bar 2 shown", "record OK Sys + | work", "bar 2 hidden", kStatistics,
                             "run end"}));
}

} // namespace
