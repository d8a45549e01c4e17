/*
 * Tests that a copy step between two local ends, or shares mapped to local folders, places files,
 * counts them and reports skips and errors as expected. Item builds a source and destination point
 * with one shared transform, and PutAll drives a reading and a writing CLocalSource through
 * Enumerate, OpenDestination and one PutFile per walked file. RunState counts and the last error
 * code persist between runs, so each run starts with RunState::ResetForRun. CBusRecorder captures
 * report lines, and tests compare the lines that begin with a given prefix.
 */
#include "engine/local/LocalFile.h"
#include "engine/local/LocalSource.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/tree/MFCObjNode.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/ShareMountGuard.h"
#include "tests/engine/RunRecorder.h"
#include "tests/engine/local/FileFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace {

using Lines = std::vector<std::string>;

// kind is one of the CTansPoint constants (kFile, kFolder, kNetwork), and path is kept as given,
// so a trailing slash stays part of it.
CTansPoint Point(int kind, const std::string& path)
{
    CTansPoint point;
    point.SetType(kind);
    point.SetPath(path);
    return point;
}

// The transform gets its defaults before the optional callback edits its filter, so a case states
// only what differs from the defaults. Both points share this one transform.
CZemItem Item(int fromKind, const std::string& from, int toKind, const std::string& to,
    const std::function<void(CTansFilter&)>& filter = nullptr)
{
    CTansform transform;
    transform.SetDefaults();
    if (filter)
        filter(transform.GetFilter());
    return CZemItem(Point(fromKind, from), transform, Point(toKind, to));
}

// What a copy step does with two local ends, without the runner around it.
struct PutOutcome {
    // Holds Enumerate's answer.
    bool enumerated = false;
    // Stays false whenever enumeration failed, because the destination is then never opened.
    bool opened = false;
    // Holds one answer per PutFile call, in the order the source walks its files.
    std::vector<bool> answers;
};

// Both ends are built from the same item: one is only read, the other only written. Because the
// destination is opened only after a successful walk, a missing source root never touches the
// destination. The callback returns true so that the walk visits every file.
PutOutcome PutAll(const CZemItem& item)
{
    CLocalSource from(item);
    CLocalSource to(item);
    PutOutcome outcome;
    outcome.enumerated = from.Enumerate();
    outcome.opened = outcome.enumerated && to.OpenDestination();
    if (outcome.opened) {
        from.ForEachFile([&](CDataFile* file) {
            outcome.answers.push_back(to.PutFile(file));
            return true;
        });
    }
    return outcome;
}

void SetTimes(const fs::path& path, time_t seconds)
{
    // Access and modification times are both set to whole seconds, and flags 0 means a link is
    // followed. A failing ASSERT here returns only from this helper.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

time_t WriteTime(const fs::path& path)
{
    // If stat fails, info stays zeroed and 0 is returned after the failed expectation is recorded.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtim.tv_sec;
}

void MapShare(const std::string& remote, const std::string& folder)
{
    std::string error;
    // Stores the mapping from the remote name to the local folder in the settings section that the
    // share resolver reads.
    ASSERT_TRUE(quillon::CSettingsStore(quillon::kShareMapProgramKey).Write(quillon::kShareMapSection, remote, folder, &error))
        << error;
}

// Runs the body with the process in another working folder: a share path that were taken as a
// relative local path would leave its traces there.
void InFolder(const fs::path& folder, const std::function<void()>& body)
{
    // The previous folder is restored after the body, so later cases and Tree(cwd) see the
    // original working folder.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    body();
    fs::current_path(previous);
}

class LocalSourceTest : public RunStateTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first. bk must exist beforehand because a missing destination root
        // is refused, not created. src is left to MakeData or to each test.
        RunStateTest::SetUp();
        src = dir.Path() / "src";
        bk = dir.Path() / "bk";
        fs::create_directories(bk);
    }

    // src/data/ holding a.txt, c.txt, x.tmp and sub/b.TXT.
    void MakeData()
    {
        WriteTextFile(src / "data" / "a.txt", "a");
        WriteTextFile(src / "data" / "c.txt", "c");
        WriteTextFile(src / "data" / "x.tmp", "x");
        WriteTextFile(src / "data" / "sub" / "b.TXT", "b");
        // The empty folder exists so that a folder source can be walked and yield no files.
        fs::create_directories(src / "empty");
    }

    // Joining as text keeps a trailing slash, so Src("data/") names a folder and Bk("") is bk
    // followed by "/".
    std::string Src(const std::string& rest) const { return src.string() + "/" + rest; }
    std::string Bk(const std::string& rest) const { return bk.string() + "/" + rest; }

    TempHome home;
    TempDir dir;
    // home, dir and reset are declared before src and bk, so they are built first and destroyed
    // last.
    FileLayerReset reset;
    fs::path src;
    fs::path bk;
};

TEST_F(LocalSourceTest, WhereFilesLand)
{
    MakeData();
    // Excluding the text "tmp" drops x.tmp: it is reported as EXCLUDED and counted as skipped.
    const auto noTmp = [](CTansFilter& filter) { filter.SetExcludeText("tmp"); };
    const auto noSubFolders = [](CTansFilter& filter) { filter.SetIncludeSubFolders(0); };
    struct Case {
        const char* name;
        CZemItem item;
        Lines landed;                            // the destination tree afterwards
        std::map<std::string, std::string> text; // contents of some of them
        int processed;
        int skipped;
        Lines reports; // errors and skips, in order
    };
    // In the first case, processed is 4: a.txt, c.txt, x.tmp and sub/b.TXT. The folders data and
    // sub are made but not counted. In the folder-to-File case, a.txt, c.txt and x.tmp are put
    // under one name in data, so data/copy.txt ends with "x".
    const Case cases[] = {
        {"a folder keeps its name; folder nodes are skipped without a count",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk("")),
            {"data", "data/a.txt", "data/c.txt", "data/sub", "data/sub/b.TXT", "data/x.tmp"}, {}, 4, 0, {}},
        {"a single file lands without an extra level",
            Item(CTansPoint::kFile, Src("data/a.txt"), CTansPoint::kFolder, Bk("")), {"a.txt"}, {{"a.txt", "a"}}, 1,
            0, {}},
        {"a File destination keeps its name",
            Item(CTansPoint::kFile, Src("data/a.txt"), CTansPoint::kFile, Bk("copy.txt")), {"copy.txt"},
            {{"copy.txt", "a"}}, 1, 0, {}},
        {"a folder to a File destination: one name per relative folder, the last put wins",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFile, Bk("copy.txt")),
            {"data", "data/copy.txt", "data/sub", "data/sub/copy.txt"},
            {{"data/copy.txt", "x"}, {"data/sub/copy.txt", "b"}}, 4, 0, {}},
        {"an empty folder puts nothing", Item(CTansPoint::kFolder, Src("empty/"), CTansPoint::kFolder, Bk("")), {},
            {}, 0, 0, {}},
        {"an excluded extension is counted once, during the walk",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk(""), noTmp),
            {"data", "data/a.txt", "data/c.txt", "data/sub", "data/sub/b.TXT"}, {}, 3, 1,
            {"record EXCLUDED Sys - | " + Src("data/x.tmp")}},
        {"an excluded extension of a File source is counted when it is put",
            Item(CTansPoint::kFile, Src("data/x.tmp"), CTansPoint::kFolder, Bk(""), noTmp), {}, {}, 0, 1,
            {"record EXCLUDED Sys - | " + Src("data/x.tmp")}},
        {"without sub-folders each is counted once and not walked",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk(""), noSubFolders),
            {"data", "data/a.txt", "data/c.txt", "data/x.tmp"}, {}, 3, 1,
            {"record EXCLUDED Sys - | " + Src("data/sub")}},
        {"a missing destination root is not created",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk("missing/")), {}, {}, 0, 0,
            {"record ERROR Sys ERROR: | Connect error:  Destination does not exists: " + Bk("missing/")}},
        {"a missing source root", Item(CTansPoint::kFolder, Src("none/"), CTansPoint::kFolder, Bk("")), {}, {}, 0,
            0, {"record ERROR Sys ERROR: | Connect error:  Source does not exists: " + Src("none/")}},
    };
    for (const Case& c : cases) {
        // Counts and the emptied bk are reset per case so that no tree, count or blocked-run state
        // carries over.
        RunState::ResetForRun();
        fs::remove_all(bk);
        fs::create_directories(bk);
        CBusRecorder bus;
        const PutOutcome outcome = PutAll(c.item);
        EXPECT_EQ(Tree(bk), c.landed) << c.name;
        for (const auto& [name, text] : c.text)
            EXPECT_EQ(ReadTextFile(bk / name), text) << c.name << ": " << name;
        EXPECT_EQ(RunState::ProcessedCount, c.processed) << c.name;
        EXPECT_EQ(RunState::SkippedCount, c.skipped) << c.name;
        Lines reports = bus.Only("record ERROR");
        const Lines skips = bus.Only("record EXCLUDED");
        // Skips go before errors. No case expects both, so this order only matters for the
        // comparison shape.
        reports.insert(reports.begin(), skips.begin(), skips.end());
        EXPECT_EQ(reports, c.reports) << c.name;
        // rfind with position 0 is a prefix test. A case whose reports hold only EXCLUDED lines is
        // not a failure, so it must still open the destination and let the run continue.
        const bool failed = !c.reports.empty() && c.reports[0].rfind("record ERROR", 0) == 0;
        EXPECT_EQ(outcome.opened, !failed) << c.name;
        EXPECT_EQ(CanContinueRun(), !failed) << c.name;
        // Every put answers true, including puts of excluded files: a skip needs no further work.
        for (bool answer : outcome.answers)
            EXPECT_TRUE(answer) << c.name;
    }
}

TEST_F(LocalSourceTest, TargetsThatCannotBeMade)
{
    MakeData();
    CRecordingEngine engine;
    // The runner is built on the recording engine, so engine.rows gains a row when CreateDataFile
    // fails below.
    CStatistic runner(&engine);
    CLocalSource to(Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk("")));

    // A file that belongs to no tree has no root to be placed under.
    CLocalFile loose{CFtpPath(Src("data/a.txt"))};
    CBusRecorder bus;
    EXPECT_EQ(to.CreateDataFile(&loose), nullptr);
    EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Connect error:  Source root is missing"});
    EXPECT_EQ(engine.rows.back(), "2 0 | " + Src("data/a.txt") + " |  | Source root is missing");
    EXPECT_FALSE(CanContinueRun());

    // A name from a listing that climbs out of the tree never becomes a target: it is refused with
    // code 4 and the run goes on.
    RunState::ResetForRun();
    bus.lines.clear();
    const FileTree root = TreeAt(Src("data/"));
    // Once ".." segments are resolved, this path leaves src entirely. It is refused with
    // kErrCopyFile rather than a connect error, so the run goes on and nothing is written under
    // bk.
    CLocalFile escaping(AddNodeAt(*root, "x", Src("data/../../../etc/x.txt")));
    EXPECT_EQ(to.CreateDataFile(&escaping), nullptr);
    EXPECT_EQ(bus.Only("record"),
        Lines{"record ERROR Sys ERROR: | Copy file error:  Unsafe file name: " + Src("data/../../../etc/x.txt")});
    EXPECT_EQ(RunState::LastErrorCode, kErrCopyFile);
    EXPECT_TRUE(CanContinueRun());
    EXPECT_TRUE(Tree(bk).empty());

    // The same tree with a sound name gives a target under the copied folder's own name.
    CLocalFile kept(AddNodeAt(*root, "b", Src("data/sub/b.TXT")));
    CDataFile* target = to.CreateDataFile(&kept);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetLocationText(), Bk("data/sub/b.TXT"));
    EXPECT_EQ(to.GetCurrentFile(), target);
}

// A real folder tree with the names people use, copied as the placement rules say: every file
// byte for byte, with its last-write time.
TEST_F(LocalSourceTest, RealTreeCopiesByteForByteWithItsTimes)
{
    const fs::path data = src / "My Data";
    const std::map<std::string, std::string> files = {
        {"a.txt", "plain"},
        {"empty.dat", ""},
        {"big.bin", Bytes(2 * kCopyBlockBytes + kCopyBlockBytes / 3, 3)},
        {"name with blanks.txt", "blanks"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 \xC3\xB1.txt", "utf-8"},
        {"-leading.txt", "dash"},
        {"sub/deeper/-x y.Bin", Bytes(5000, 4)},
        {"sub/\xC3\xA4\xC3\xB6\xC3\xBC/file", "no extension"},
        {"sub/.hidden", "dot"},
    };
    // Files get times an hour apart in map order. "-leading.txt" sorts first ('-' is below every
    // letter), so it gets 1300003600.
    time_t when = 1300000000;
    for (const auto& [name, bytes] : files) {
        WriteTextFile(data / name, bytes);
        SetTimes(data / name, when += 3600);
    }
    // This folder receives no file, and the check after the copy shows it is not made.
    fs::create_directories(data / "sub" / "nothing here");

    CBusRecorder bus;
    const PutOutcome outcome = PutAll(Item(CTansPoint::kFolder, data.string() + "/", CTansPoint::kFolder, Bk("")));
    ASSERT_TRUE(outcome.opened);
    EXPECT_TRUE(bus.Only("record ERROR").empty()) << ::testing::PrintToString(bus.Only("record ERROR"));
    // All nine map entries are counted, including the empty file and the hidden one. Folders are
    // not counted.
    EXPECT_EQ(RunState::ProcessedCount, int(files.size()));
    EXPECT_EQ(RunState::SkippedCount, 0);
    for (const auto& [name, bytes] : files) {
        const fs::path copy = bk / "My Data" / name;
        EXPECT_TRUE(SameBytes(data / name, copy)) << name;
        EXPECT_EQ(WriteTime(copy), WriteTime(data / name)) << name;
    }
    // Only folders that received a file are made.
    EXPECT_FALSE(fs::exists(bk / "My Data" / "sub" / "nothing here"));

    // One file: no extra level; to a File destination: that name.
    RunState::ResetForRun();
    fs::create_directories(bk / "single");
    PutAll(Item(CTansPoint::kFile, (data / "big.bin").string(), CTansPoint::kFolder, Bk("single/")));
    EXPECT_EQ(Tree(bk / "single"), Lines{"big.bin"});
    EXPECT_TRUE(SameBytes(data / "big.bin", bk / "single" / "big.bin"));
    EXPECT_EQ(WriteTime(bk / "single" / "big.bin"), WriteTime(data / "big.bin"));
    fs::create_directories(bk / "named");
    PutAll(Item(CTansPoint::kFile, (data / "-leading.txt").string(), CTansPoint::kFile, Bk("named/copy.txt")));
    EXPECT_EQ(Tree(bk / "named"), Lines{"copy.txt"});
    EXPECT_TRUE(SameBytes(data / "-leading.txt", bk / "named" / "copy.txt"));
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_EQ(RunState::ErrorCount, 0);
}

// Entries without file content are skipped and counted, never opened (a FIFO would wait for a
// writer for ever); a link back to its own folder is not followed.
TEST_F(LocalSourceTest, FifoSkippedAndLinkLoopNotFollowed)
{
    WriteTextFile(src / "data" / "a.txt", "a");
    // A FIFO has no file content. Opening it for reading would block until a writer appears, so it
    // must be skipped during the walk.
    ASSERT_EQ(::mkfifo((src / "data" / "fifo").c_str(), 0600), 0);
    fs::create_directories(src / "data" / "sub");
    // "." and ".." point back to sub and to data, so following either would walk the same tree
    // again without end.
    fs::create_directory_symlink(".", src / "data" / "sub" / "loop");
    fs::create_directory_symlink("..", src / "data" / "sub" / "up");
    // A link to a regular file is copied as that file's content under the link's name.
    fs::create_symlink("a.txt", src / "data" / "link-to-a");

    CBusRecorder bus;
    const PutOutcome outcome = PutAll(Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kFolder, Bk("")));
    ASSERT_TRUE(outcome.opened);
    for (bool answer : outcome.answers)
        EXPECT_TRUE(answer) << "a skipped entry needs no more work";
    EXPECT_EQ(Tree(bk), (Lines{"data", "data/a.txt", "data/link-to-a"}));
    EXPECT_EQ(ReadTextFile(bk / "data" / "link-to-a"), "a") << "a link to a file copies the file";
    EXPECT_EQ(bus.Only("record EXCLUDED"),
        (Lines{"record EXCLUDED Sys - | " + Src("data/fifo"), "record EXCLUDED Sys - | " + Src("data/sub/loop"),
            "record EXCLUDED Sys - | " + Src("data/sub/up")}));
    // The three skips are the fifo, loop and up, reported in walk order. The two processed files
    // are a.txt and link-to-a.
    EXPECT_EQ(RunState::SkippedCount, 3);
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_EQ(RunState::ErrorCount, 0);
}

// A share that nothing has mounted and that cannot be mounted: code 11, and nothing is made from
// the share path's text, neither beside the working folder nor under the destination.
TEST_F(LocalSourceTest, UnmappedShareConnectsNothingAndCreatesNothing)
{
    MakeData();
    std::vector<std::string> asked;
    // The mounter records each share URL it is asked for and always refuses, so every share stays
    // unmounted.
    ScopedShareMounter mounter([&](const std::string& url, std::string& error) {
        asked.push_back(url);
        error = "refused by the test";
        return false;
    });
    // cwd is a separate empty folder. If a share path were taken as a relative local path, the
    // files it made would show up here.
    const fs::path cwd = dir.Path() / "cwd";
    fs::create_directories(cwd);
    struct Case {
        const char* name;
        CZemItem item;
    };
    const Case cases[] = {
        {"share source", Item(CTansPoint::kNetwork, "\\\\nosuchserver\\share\\data\\", CTansPoint::kFolder, Bk(""))},
        {"share destination",
            Item(CTansPoint::kFolder, Src("data/"), CTansPoint::kNetwork, "\\\\nosuchserver\\other\\bk\\")},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        CBusRecorder bus;
        InFolder(cwd, [&] { EXPECT_FALSE(PutAll(c.item).opened) << c.name; });
        EXPECT_EQ(bus.Only("record"), Lines{"record ERROR Sys ERROR: | Connect error:  Cannot connect to network resource"})
            << c.name;
        EXPECT_EQ(RunState::LastErrorCode, kErrConnect) << c.name;
        EXPECT_FALSE(CanContinueRun()) << c.name;
        EXPECT_TRUE(Tree(cwd).empty()) << c.name;
        EXPECT_TRUE(Tree(bk).empty()) << c.name;
    }
    EXPECT_EQ(asked, (Lines{"smb://nosuchserver/share", "smb://nosuchserver/other"}))
        << "each share is asked for once; a failed mount is not retried at once";
}

// A share mapped to a mounted folder: it works as a source and as a destination like
// the folder itself, and the files keep their share paths in the log.
TEST_F(LocalSourceTest, MappedShareCopiesLikeAFolder)
{
    const fs::path shared = dir.Path() / "server-disk";
    WriteTextFile(shared / "data" / "a.txt", "a");
    WriteTextFile(shared / "data" / "sub" / "b.TXT", Bytes(70000, 5));
    // The resolver takes a mapped folder only while something is mounted there.
    FakeMountTable mounted({shared.string()});
    MapShare("\\\\srv\\disk", shared.string());

    CBusRecorder bus;
    PutOutcome outcome = PutAll(Item(CTansPoint::kNetwork, "\\\\srv\\disk\\data\\", CTansPoint::kFolder, Bk("")));
    ASSERT_TRUE(outcome.opened);
    EXPECT_EQ(Tree(bk), (Lines{"data", "data/a.txt", "data/sub", "data/sub/b.TXT"}));
    EXPECT_TRUE(SameBytes(shared / "data" / "sub" / "b.TXT", bk / "data" / "sub" / "b.TXT"));
    // The OK lines keep the share path with backslashes, not the resolved local path.
    EXPECT_EQ(bus.Only("record OK"), (Lines{"record OK Sys + | file \\\\srv\\disk\\data\\a.txt",
                                          "record OK Sys + | file \\\\srv\\disk\\data\\sub\\b.TXT"}));

    // And back onto the share, under a folder that exists there.
    RunState::ResetForRun();
    // shared/bk is created first because a missing destination root is refused, on a share as on a
    // local folder.
    fs::create_directories(shared / "bk");
    outcome = PutAll(Item(CTansPoint::kFolder, Bk("data/"), CTansPoint::kNetwork, "\\\\srv\\disk\\bk\\"));
    ASSERT_TRUE(outcome.opened);
    EXPECT_EQ(Tree(shared / "bk"), (Lines{"data", "data/a.txt", "data/sub", "data/sub/b.TXT"}));
    EXPECT_TRUE(SameBytes(bk / "data" / "sub" / "b.TXT", shared / "bk" / "data" / "sub" / "b.TXT"));
    EXPECT_EQ(RunState::ProcessedCount, 2);
    EXPECT_EQ(RunState::ErrorCount, 0);
}

} // namespace
