#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogDepth.h"
#include "support/FtpServerFixture.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class RunnerTest : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        WriteTextFile(dir.Path() / "src" / "data" / "a.txt", "a");
        WriteTextFile(dir.Path() / "src" / "data" / "sub" / "b.txt", "b");
        WriteTextFile(dir.Path() / "src" / "file.txt", "file");
        fs::create_directories(dir.Path() / "bk");
    }
    std::string Src(const std::string& rest) const { return dir.Str() + "/src/" + rest; }
    std::string Bk(const std::string& rest) const { return dir.Str() + "/bk/" + rest; }

    TempDir dir;
    FileLayerReset reset;
};

// The messages of one operation run as the guard brackets it, when the operation itself does
// nothing: the guard's messages and the statistics line of the run so far.
Lines NothingDone(int errors, int skipped, int processed)
{
    return {"run start", "bar 1 shown", "bar 1 hidden", Statistics(errors, skipped, processed), "run end"};
}

TEST_F(RunnerTest, EmptyOperationList)
{
    CRecordingEngine engine;
    CStatistic binder(&engine);
    CBusRecorder bus;
    const auto run = ManualRun({});
    const CMover& mover = *run;
    run->RunItems();
    EXPECT_EQ(bus.lines, (Lines{"run start", "bar 2 shown", "bar 2 range 0", "record RUNJOB Sys Transfer | ",
                             "record ENDJOB Sys Transfer | ", "bar 2 hidden", Statistics(0, 0, 0), "run end"}));
    EXPECT_EQ(engine.rows, (Lines{"4 0 | Transfer |  | ", "5 0 | Transfer |  | "}));
    EXPECT_EQ(GetLogDepth(), 0);
    EXPECT_EQ(mover.GetCurrentItem(), nullptr);
}

// Which step each pair of point kinds runs. The rows that reach an FTP site are shown against a
// real server with the FTP transfers.
TEST_F(RunnerTest, KindTable)
{
    using P = CTansPoint;
    const CTansPoint folder = Point(P::kFolder, Src("data/"));
    const CTansPoint network = Point(P::kNetwork, Src("data/"));
    const CTansPoint file = Point(P::kFile, Src("file.txt"));
    const CTansPoint ftp = FtpPoint("127.0.0.1", "/pub/");
    const CTansPoint toFolder = Point(P::kFolder, Bk(""));
    const CTansPoint toNetwork = Point(P::kNetwork, Bk(""));
    const CTansPoint toFile = Point(P::kFile, Bk("copy.txt"));
    // The compress step's destination: a Folder point whose URL is the archive.
    const CTansPoint toArchive = Point(P::kFolder, Bk("x.zip"));
    const std::string copyFolder = "record BEGIN Sys Simple copy folder: | file " + Src("data/");
    const std::string copyFile = "record BEGIN Sys Copy file: | ";
    const Lines folderCopied = {"data", "data/a.txt", "data/sub", "data/sub/b.txt"};
    struct Case {
        const char* name;
        CZemItem item;
        std::string begin; // the step's Begin record; empty when nothing is done
        Lines landed;
    };
    const Case cases[] = {
        {"Folder to Folder", Operation(folder, toFolder), copyFolder, folderCopied},
        {"Network to Folder", Operation(network, toFolder), copyFolder, folderCopied},
        {"Folder to Network", Operation(folder, toNetwork), copyFolder, folderCopied},
        {"File to Folder", Operation(file, toFolder), copyFile, {"file.txt"}},
        {"File to Network", Operation(file, toNetwork), copyFile, {"file.txt"}},
        {"File to File", Operation(file, toFile), copyFile, {"copy.txt"}},
        {"Folder to File does nothing", Operation(folder, toFile), "", {}},
        {"Network to File does nothing", Operation(network, toFile), "", {}},
        {"Folder, compressed: into the archive", Operation(folder, toArchive, CTansform::kCompress),
            "record BEGIN Sys Compressing ... | file " + Bk("x.zip"), {"x.zip"}},
        {"Network, compressed: into the archive", Operation(network, toArchive, CTansform::kCompress),
            "record BEGIN Sys Compressing ... | file " + Bk("x.zip"), {"x.zip"}},
        {"File, compressed: into the archive", Operation(file, toArchive, CTansform::kCompress),
            "record BEGIN Sys Compress file: | file " + Bk("x.zip"), {"x.zip"}},
        {"FTP to File does nothing", Operation(ftp, toFile), "", {}},
        {"Email to Folder does nothing", Operation(Point(P::kEmail, Src("data/")), toFolder), "", {}},
        {"None to Folder does nothing", Operation(Point(P::kNone, Src("data/")), toFolder), "", {}},
        {"Folder to Email does nothing", Operation(folder, Point(P::kEmail, Bk(""))), "", {}},
        {"Folder to None does nothing", Operation(folder, Point(P::kNone, Bk(""))), "", {}},
        {"Delete Source File only deletes, whatever the kinds",
            Operation(Point(P::kFile, Src("victim.txt")), toFolder, CTansform::kDeleteSource),
            "record BEGIN Sys Delete intermediate file: | '" + Src("victim.txt") + "'", {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.Path() / "bk");
        fs::create_directories(dir.Path() / "bk");
        WriteTextFile(dir.Path() / "src" / "victim.txt", "v");
        CBusRecorder bus;
        ManualRun({c.item})->RunItems();
        const Lines operation = Between(bus.lines, "bar 2 text", "bar 2 at");
        if (c.begin.empty()) {
            EXPECT_EQ(operation, NothingDone(0, 0, 0)) << c.name;
        } else {
            const Lines begins = bus.Only("record BEGIN");
            EXPECT_EQ(begins, Lines{c.begin}) << c.name;
        }
        EXPECT_EQ(Tree(dir.Path() / "bk"), c.landed) << c.name;
        EXPECT_EQ(fs::exists(dir.Path() / "src" / "victim.txt"), c.item.GetFromPoint().GetPath() != Src("victim.txt"))
            << c.name;
        EXPECT_EQ(RunState::ErrorCount, 0) << c.name;
    }
}

// Every operation is one nested pair of messages 9 and 10 inside the run's pair, with a
// statistics line of the run so far; the run ends with one more. A manual run starts from zero.
TEST_F(RunnerTest, RunFrameAndCounters)
{
    RunState::ErrorCount = 7;
    RunState::SkippedCount = 3;
    RunState::ProcessedCount = 4;
    RunState::LastErrorCode = kErrWriteAccess;
    RunState::StopRequested = true;
    CBusRecorder bus;
    const auto run = ManualRun({Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk(""))),
        Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFile, Bk("x.txt"))),
        Operation(Point(CTansPoint::kFile, Src("file.txt")), Point(CTansPoint::kFolder, Bk("")))});
    const CMover& mover = *run;
    run->RunItems();
    EXPECT_EQ(bus.Only("run "),
        (Lines{"run start", "run start", "run end", "run start", "run end", "run start", "run end", "run end"}));
    EXPECT_EQ(bus.Only("record STATUS"), (Lines{Statistics(0, 0, 2), Statistics(0, 0, 2), Statistics(0, 0, 3),
                                             Statistics(0, 0, 3)}));
    EXPECT_EQ(bus.Only("bar 2"), (Lines{"bar 2 shown", "bar 2 range 3", "bar 2 text 'Copy: To 'bk' From 'data''",
                                     "bar 2 at 1 '" + mover.GetItems().GetHead()->GetDescription() + "'",
                                     "bar 2 text 'Copy: To 'x.txt' From 'data''",
                                     "bar 2 at 2 '" + (*std::next(mover.GetItems().begin()))->GetDescription() + "'",
                                     "bar 2 text 'Copy: To 'bk' From 'file.txt''",
                                     "bar 2 at 3 '" + mover.GetItems().GetTail()->GetDescription() + "'",
                                     "bar 2 hidden"}));
    EXPECT_FALSE(RunState::StopRequested.load());

    // An upload goes on from the counts of the last run.
    RunState::ErrorCount = 2;
    RunState::SkippedCount = 1;
    RunState::ProcessedCount = 5;
    bus.lines.clear();
    const FtpServerFixture server;
    CFtpLoginInfo login;
    login.SetHostAddress(FtpServerFixture::Host());
    login.SetPort(server.Port());
    login.SetLoginName(FtpServerFixture::User());
    login.SetPassword(FtpServerFixture::Password());
    CMover uploader(nullptr);
    EXPECT_TRUE(CMoveTrans::UploadFile(&uploader, Src("file.txt"), login));
    const Lines upload = bus.Only("run ");
    EXPECT_EQ(upload, (Lines{"run start", "run end"}));
    EXPECT_EQ(bus.Only("record STATUS"), Lines{Statistics(2, 1, 6)});
    EXPECT_EQ(ReadTextFile(server.Root() / "file.txt"), "file");
    EXPECT_FALSE(CMoveTrans::UploadFile(nullptr, Src("file.txt"), login));
}

// A stop asked for during a run ends it at the next file, as "Aborted by user"; it is still set
// when the run ends, and the next run starts without it.
TEST_F(RunnerTest, StopStaysSetAfterTheRun)
{
    CActOnce stopper("record OK", [] { CMsgSend stop(MSG_STOP, 1); });
    const CZemItem item = Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk("")));
    ManualRun({item})->RunItems();
    ASSERT_TRUE(stopper.done);
    EXPECT_TRUE(RunState::StopRequested.load());
    EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    EXPECT_EQ(RunState::ProcessedCount, 1);
    const Lines landed = Tree(dir.Path() / "bk");
    EXPECT_EQ(std::count_if(landed.begin(), landed.end(), [](const std::string& path) { return path.ends_with(".txt"); }), 1)
        << "only the file copied before the stop landed";
    ManualRun({item})->RunItems();
    EXPECT_FALSE(RunState::StopRequested.load());
}

// An engine run goes through the engine's transfer orders; the one that stops the run is FAIL,
// those after it are not touched. The Begin Job row belongs to the first order, End Job to the
// last one run.
TEST_F(RunnerTest, EngineRunFinishesEachTransferOrder)
{
    fs::create_directories(dir.Path() / "bk2");
    CRecordingEngine engine;
    engine.AddTransOrder(Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk(""))));
    engine.AddTransOrder(
        Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk("missing/"))));
    engine.AddTransOrder(
        Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, dir.Str() + "/bk2/")));
    CBusRecorder bus;
    CMover mover(&engine);
    mover.RunTransOrders();
    EXPECT_EQ(engine.finished, (Lines{"1 3", "2 4"}));
    EXPECT_EQ(Tree(dir.Path() / "bk"), (Lines{"data", "data/a.txt", "data/sub", "data/sub/b.txt"}));
    EXPECT_TRUE(Tree(dir.Path() / "bk2").empty()) << "the order after the failed one is not run";
    ASSERT_GE(engine.rows.size(), 2u);
    EXPECT_EQ(engine.rows.front(), "4 0 | Transfer |  | ");
    EXPECT_EQ(engine.rowOrders.front(), 1);
    EXPECT_EQ(engine.rows.back(), "5 1 | Transfer |  | ");
    EXPECT_EQ(engine.rowOrders.back(), 2);
    EXPECT_EQ(bus.Only("bar 2 range"), Lines{"bar 2 range 3"});
    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + Bk("missing/")});
    EXPECT_EQ(mover.GetCurrentItem(), nullptr);

    // Orders are finished only while the database is open.
    RunState::ResetForRun();
    engine.finished.clear();
    engine.databaseOpen = false;
    mover.RunTransOrders();
    EXPECT_TRUE(engine.finished.empty());
    EXPECT_EQ(RunState::ErrorCount, 1) << "the run itself went as before";
}

TEST_F(RunnerTest, EngineRunWithoutAnEngineDoesNothing)
{
    CBusRecorder bus;
    CMover mover(nullptr);
    mover.RunTransOrders();
    EXPECT_TRUE(bus.lines.empty());
}

// An exception from inside a step leaves the run at once, but every guard ends on the way out: the
// bars are hidden, the statistics lines written, messages 10 sent, the ends closed (their files
// unregistered, no half file left) and the log indentation as it was. No end records are written.
TEST_F(RunnerTest, ExceptionLeavesTheRunWithEveryGuardEnded)
{
    const size_t registered = CMsgBox::Instance().GetCount();
    CActOnce bus("record OK", [] { throw std::runtime_error("the disk went away"); });
    const auto run = ManualRun({Operation(Point(CTansPoint::kFolder, Src("data/")), Point(CTansPoint::kFolder, Bk(""))),
        Operation(Point(CTansPoint::kFile, Src("file.txt")), Point(CTansPoint::kFolder, Bk("")))});
    EXPECT_THROW(run->RunItems(), std::runtime_error);
    EXPECT_EQ(Without(Between(bus.lines, "record OK", "nothing"), {"record STATUS"}),
        (Lines{"bar 1 hidden", "run end", "bar 2 hidden", "run end"}));
    EXPECT_EQ(bus.Only("record STATUS").size(), 2u);
    EXPECT_TRUE(bus.Only("record END").empty());
    EXPECT_EQ(GetLogDepth(), 0);
    EXPECT_EQ(CMsgBox::Instance().GetCount(), registered + 2) << "only the runner and the recorder are left";
    EXPECT_EQ(Tree(dir.Path() / "bk"), (Lines{"data", "data/a.txt"}));
}

} // namespace
