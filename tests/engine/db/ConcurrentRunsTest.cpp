// Parvelle's and Korvath's engines planning and running the due launch orders of one database file
// at the same moment. Each program is its own process (a run's state is process-wide), so the
// other program here is a forked child with its own connection and engine.

#include "EngineFixture.h"
#include "JobFiles.h"
#include "tests/engine/local/FileFixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The engine as it is; every launch order it could not run is noted with the reason.
class NotingEngine : public SlowDecidingEngine {
public:
    using SlowDecidingEngine::SlowDecidingEngine;
    bool RunLaunchOrder(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder) override
    {
        const bool done = SlowDecidingEngine::RunLaunchOrder(schedule, launchOrder);
        if (!done)
            failures.push_back(GetError());
        return done;
    }
    // The rows the run writes through the engine; the runner goes on when one cannot be written.
    bool WriteLogStatus(int status, const std::string& source, const std::string& destination,
        int action, const std::string& text) override
    {
        const bool written = SlowDecidingEngine::WriteLogStatus(status, source, destination, action, text);
        if (!written)
            failures.push_back("log row: " + GetError());
        return written;
    }
    bool FinishTransOrder(int status) override
    {
        const bool written = SlowDecidingEngine::FinishTransOrder(status);
        if (!written)
            failures.push_back("finish: " + GetError());
        return written;
    }
    std::vector<std::string> failures;
};

// A few checks of both programs: plan, then run what is due. Every failure is noted.
std::vector<std::string> Work(NotingEngine& engine, int passes)
{
    std::vector<std::string> failures;
    for (int pass = 0; pass < passes; ++pass) {
        if (!engine.PlanAllSchedules())
            failures.push_back("planning: " + engine.GetError());
        if (!engine.RunAllDue())
            failures.push_back("running: " + engine.GetError());
    }
    for (const std::string& failure : engine.failures)
        failures.push_back("run: " + failure);
    return failures;
}

class ConcurrentRunsTest : public EngineTest {};

TEST_F(ConcurrentRunsTest, TwoProgramsRunEachLaunchOrderOnceWithoutLockFailures)
{
    PinnedClock clock(Local(2025, 7, 9, 12, 0));
    constexpr int kSchedules = 16;
    constexpr int kPasses = 3;
    const fs::path src = m_dir.Path() / "src";
    for (int i = 0; i < 6; ++i) {
        fs::create_directories(src / "sub");
        std::ofstream(src / ("f" + std::to_string(i) + ".txt"), std::ios::binary) << Bytes(3000 + i, i);
        std::ofstream(src / "sub" / ("g" + std::to_string(i)), std::ios::binary) << Bytes(100 * i, i);
    }
    std::vector<CDBScheduleObj> schedules;
    for (int i = 0; i < kSchedules; ++i) {
        const std::string name = "s" + std::to_string(i);
        const fs::path target = m_dir.Path() / name;
        fs::create_directories(target);
        BackupJob job(src.string() + "/", target.string() + "/", (m_dir.Path() / "off").string() + "/");
        CDBScheduleObj row = MakeSchedule(name, CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
        if (i % 2 == 1) {
            row.m_nRepeat = CDBScheduleObj::RepeatTimer;
            row.m_nTimer = 30;
        }
        row.m_strTargetFile = (m_dir.Path() / (name + ".job")).string();
        row.m_strTargetGUID = job.source->GetGuid();
        job.Save(row.m_strTargetFile);
        schedules.push_back(AddSchedule(row));
    }

    const fs::path childReport = m_dir.Path() / "child-failures.txt";
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The other program: its own connection and engine; it reports and leaves without
        // running this process's exit handlers.
        CSQLiteDatabase connection(m_path);
        NotingEngine other(&connection);
        std::ofstream report(childReport);
        if (!connection.IsOpen())
            report << "open: " << connection.GetErrorText() << "\n";
        else
            for (const std::string& failure : Work(other, kPasses))
                report << failure << "\n";
        report.close();
        _exit(report ? 0 : 1);
    }
    NotingEngine mine(&m_db);
    const std::vector<std::string> myFailures = Work(mine, kPasses);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // A launch order the other program had taken is no failure of either; anything else is.
    std::vector<std::string> failures;
    std::ifstream report(childReport);
    for (std::string line; std::getline(report, line);)
        failures.push_back("other " + line);
    for (const std::string& failure : myFailures)
        failures.push_back("mine " + failure);
    std::erase_if(failures, [](const std::string& failure) {
        return failure.find("another run has taken it") != std::string::npos;
    });
    EXPECT_EQ(failures, std::vector<std::string>{});

    RawConnection raw(m_path);
    for (const CDBScheduleObj& schedule : schedules) {
        SCOPED_TRACE(schedule.m_strName);
        const std::vector<CDBLaunchOrder> launches = Launches(schedule.m_nID);
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].m_strStatusDescription, "Processed");
        const std::string ofLaunch = " WHERE ID_LaunchOrder = " + std::to_string(launches[0].m_nID);
        EXPECT_EQ(raw.Query("SELECT StatusDescription FROM TransOrder" + ofLaunch),
            std::vector<std::string>{"Processed"});
        EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM LogStatus WHERE Status = 4 AND ID_TransOrder IN "
                             "(SELECT ID FROM TransOrder" + ofLaunch + ")"),
            "1");
        const fs::path target = m_dir.Path() / schedule.m_strName / "src";
        EXPECT_EQ(Tree(target), Tree(src));
        EXPECT_TRUE(SameBytes(src / "f5.txt", target / "f5.txt"));
    }
    EXPECT_EQ(raw.Scalar("SELECT COUNT(*) FROM TransOrder"), std::to_string(kSchedules));
}

} // namespace
