#include "engine/local/LocalFile.h"
#include "engine/run/RunState.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgSend.h"
#include "model/bus/ProgressMessages.h"
#include "support/Timing.h"
#include "tests/engine/RunRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Costs {
    double progress;   // one block's progress message
    double stop;       // one stop message
    double fileComesAndGoes;
};

// With this many data files of a run alive (a window listening too), what do the messages of a
// copy and one more data file cost?
Costs Measure(size_t alive)
{
    CBusRecorder window;
    std::vector<std::unique_ptr<CLocalFile>> files;
    files.reserve(alive);
    for (size_t i = 0; i < alive; ++i)
        files.push_back(std::make_unique<CLocalFile>(CFtpPath("/data/f" + std::to_string(i))));

    constexpr int kMessages = 2000;
    Costs costs{};
    costs.progress = QuickestThreadSecondsPerOp(5, kMessages, [&] {
        for (int i = 0; i < kMessages; ++i)
            SetFileProgress(i, "");
        window.lines.clear();
    });
    costs.stop = QuickestThreadSecondsPerOp(5, kMessages, [&] {
        for (int i = 0; i < kMessages; ++i)
            CMsgSend stop(MSG_STOP, i & 1);
        window.lines.clear();
    });
    costs.fileComesAndGoes = QuickestThreadSecondsPerOp(5, kMessages, [&] {
        for (int i = 0; i < kMessages; ++i)
            CLocalFile passing(CFtpPath("/data/passing"));
    });
    return costs;
}

using DataFileCostTest = RunStateTest;

TEST_F(DataFileCostTest, MessagesAndFilesCostTheSameForAThousandOrAHundredThousandFiles)
{
    const size_t before = CMsgBox::Instance().GetCount();
    const Costs small = Measure(1000);
    const Costs large = Measure(100000);
    EXPECT_EQ(CMsgBox::Instance().GetCount(), before);
    const double progress = large.progress / small.progress;
    const double stop = large.stop / small.stop;
    const double file = large.fileComesAndGoes / small.fileComesAndGoes;
    std::printf("1,000 vs 100,000 files alive: progress %.0f vs %.0f ns (x%.2f), stop %.0f vs %.0f ns (x%.2f), "
                "file made and gone %.0f vs %.0f ns (x%.2f)\n",
        small.progress * 1e9, large.progress * 1e9, progress, small.stop * 1e9, large.stop * 1e9, stop,
        small.fileComesAndGoes * 1e9, large.fileComesAndGoes * 1e9, file);
    // A walk over the files would make each of these about a hundred times dearer.
    EXPECT_LT(progress, 5.0);
    EXPECT_LT(stop, 5.0);
    EXPECT_LT(file, 5.0);
    // The last stop message had value 1: the flag is the process's, whatever the number of files.
    EXPECT_TRUE(RunState::StopRequested.load());
}

} // namespace
