// Korvath runs job after job for days in one process: what a run took goes back to the system when
// it ends, and each run takes about what the first one took.

#include "KorvathFixture.h"
#include "scheduler/LockExecuter.h"

#include <fstream>

using namespace korvath_test;

namespace {

// A figure of /proc/self/status in KiB (VmRSS, VmHWM), or 0. Unused where a sanitizer skips the test.
[[maybe_unused]] long StatusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return 0;
}

// VmHWM starts again from the present resident size.
[[maybe_unused]] void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct RunMemory {
    long before = 0; // resident before the run
    long peak = 0;   // the most resident during it
    long after = 0;  // resident after it
};

TEST_F(KorvathTest, TheExecutersMemoryStaysFlatFromOneRunToTheNext)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator holds freed memory back on purpose";
#else
    // Enough small files that what a run holds stands out from the test program's own memory.
    constexpr int kFiles = 30000;
    const fs::path many = m_dir.Path() / "many";
    for (int i = 0; i < kFiles; ++i) {
        WriteTextFile(many / ("d" + std::to_string(i / 1000)) / ("f" + std::to_string(i) + ".txt"),
            std::string(static_cast<size_t>(1 + i % 700), 'x'));
    }
    const CDBScheduleObj schedule =
        ScheduleJob("many", CDBScheduleObj::RepeatManually, Local(2025, 7, 1, 8, 0), many);
    CScheduleExecuter executer(&m_doc.GetEngine());
    std::vector<RunMemory> runs;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        // Each run a first backup, as the first one was.
        fs::remove_all(m_usb / "many");
        RunMemory run;
        run.before = StatusKiB("VmRSS");
        ResetPeak();
        {
            const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
            executer.RequestRun(&schedule);
        }
        ASSERT_TRUE(executer.RunPending());
        run.peak = StatusKiB("VmHWM");
        run.after = StatusKiB("VmRSS");
        ASSERT_EQ(LaunchRows(schedule.m_nID).back(), "3 Processed Manual starting");
        ASSERT_EQ(Tree(m_usb / "many").size(), static_cast<size_t>(kFiles + kFiles / 1000));
        runs.push_back(run);
    }

    const long start = runs.front().before;
    const long firstRun = runs.front().peak - start;
    ASSERT_GT(firstRun, 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1) + ": " + std::to_string(runs[i].before) + " KiB before, " +
                     std::to_string(runs[i].peak) + " at most, " + std::to_string(runs[i].after) +
                     " after; " + std::to_string(start) + " before the first run");
        // Most of what a run took is the system's again once it has ended.
        EXPECT_LT(runs[i].after - start, firstRun * 2 / 3);
        // A later run takes about what the first one took, not that on top of what the runs before
        // it left.
        EXPECT_LT(runs[i].peak - start, firstRun + firstRun / 4);
    }
#endif
}

} // namespace
