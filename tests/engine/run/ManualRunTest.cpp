#include "engine/job/ZemNode.h"
#include "engine/run/DataFile.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/log/LogDepth.h"
#include "model/log/LogFile.h"
#include "platform/system/FileSizeLimit.h"
#include "tests/engine/local/FileFixtures.h"
#include "support/Timing.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>

namespace {

struct TreeDeleter {
    void operator()(CObjNode* node) const { node->DeleteTree(); }
};

// Solution > Project > Task > the sources Alpha, Beta and Gamma (folders), each with the
// destinations One and Two: the operations of the whole tree, in the order the document runs them.
void CollectJob(const fs::path& root, CZemItems& items)
{
    std::unique_ptr<CZemNode, TreeDeleter> solution(new CZemNode("Backups", CObjNode::kSolution));
    auto* project = AttachChildNode(solution.get(), new CZemNode("Office", CObjNode::kProject));
    auto* job = AttachChildNode(project, new CZemNode("Nightly", CObjNode::kJob));
    for (const char* name : {"alpha", "beta", "gamma"}) {
        auto* source = AttachChildNode(job, new CZemNode(name, CObjNode::kSource));
        source->GetPoint() = Point(CTansPoint::kFolder, (root / "src" / name).string() + "/");
        source->GetTransform().SetDefaults();
        for (const char* destination : {"one", "two"}) {
            auto* node = AttachChildNode(source, new CZemNode(destination, CObjNode::kDestination));
            node->GetPoint() = Point(CTansPoint::kFolder, (root / destination).string() + "/");
        }
    }
    solution->RegenerateGuids(true);
    solution->CollectItems(items, (root / "zip").string() + "/");
}

// The log file of the test, with its time stamps and the test's folder masked.
class TempLog {
public:
    TempLog(const fs::path& folder) : m_folder(folder.string()), m_path((folder / "run.log").string())
    {
        CLogFile::Close();
        CLogFile::EnableFromOptions("LOG", "LOG");
        EXPECT_TRUE(CLogFile::Open(m_path));
    }
    ~TempLog() { CLogFile::Close(); }
    TempLog(const TempLog&) = delete;
    TempLog& operator=(const TempLog&) = delete;

    // The lines so far, each without its trailing blanks.
    Lines Read() const
    {
        CLogFile::Flush();
        std::string text = ReadTextFile(m_path);
        text = std::regex_replace(text, std::regex(R"(\d\d/\d\d/\d\d(\d\d)? \d\d:\d\d:\d\d)"), "<time>");
        for (size_t at = text.find(m_folder); at != std::string::npos; at = text.find(m_folder, at))
            text.replace(at, m_folder.size(), "<tmp>");
        Lines lines;
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            std::string line = text.substr(start, end - start);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }

private:
    std::string m_folder;
    std::string m_path;
};

class ManualRunTest : public RunStateTest {
protected:
    TempDir dir;
    FileLayerReset reset;
};

TEST_F(ManualRunTest, ThreeFoldersToTwoDestinations)
{
    const fs::path src = dir.Path() / "src";
    const std::map<std::string, std::string> files = {
        {"alpha/a.txt", "alpha"},
        {"alpha/sub/b c.txt", Bytes(2 * kCopyBlockBytes + kCopyBlockBytes / 3, 1)},
        {"beta/empty", ""},
        {"gamma/-g.BIN", Bytes(1234, 2)},
    };
    for (const auto& [name, bytes] : files)
        WriteTextFile(src / name, bytes);
    fs::create_directories(dir.Path() / "one");
    fs::create_directories(dir.Path() / "two");
    CZemItems items;
    CollectJob(dir.Path(), items);
    ASSERT_EQ(items.GetCount(), 6u);

    TempLog log(dir.Path());
    // The run's opening line is in the file before the first operation starts.
    Lines logAtFirstBegin;
    CActOnce bus("record BEGIN", [&] { logAtFirstBegin = log.Read(); });
    CMover mover(items);
    mover.RunItems();
    EXPECT_EQ(logAtFirstBegin, Lines{"<time> Sys     RUNJOB           Transfer"});

    for (const char* destination : {"one", "two"}) {
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(SameBytes(src / name, dir.Path() / destination / name)) << destination << "/" << name;
    }
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, 8);
    // Each operation: its Begin and End lines one level in, the ends and the files two levels in,
    // then the statistics of the run so far; the run's lines around them.
    const auto operation = [](const std::string& source, const std::string& destination, const Lines& copied) {
        Lines lines = {"<time> Sys    - BEGIN            Simple copy folder:                           <tmp>/src/" + source,
            "<time> Sys    -- SOURCE            <tmp>/src/" + source,
            "<time> Sys    -- DESTINATION       <tmp>/" + destination};
        lines.insert(lines.end(), copied.begin(), copied.end());
        lines.push_back("<time> Sys    - END              Simple copy folder: <tmp>/src/" + source);
        return lines;
    };
    const Lines alpha = {"<time> Sys    -- OK               + a.txt                     <tmp>/src/alpha/a.txt",
        "<time> Sys    -- OK               + b c.txt                   <tmp>/src/alpha/sub/b c.txt"};
    const Lines beta = {"<time> Sys    -- OK               + empty                     <tmp>/src/beta/empty"};
    const Lines gamma = {"<time> Sys    -- OK               + -g.BIN                    <tmp>/src/gamma/-g.BIN"};
    const auto statistics = [](int processed, bool inRun) {
        const std::string total = std::to_string(processed);
        return Lines{std::string("<time> TR:    ") + (inRun ? "- " : " ") + "STATUS            Errors: 0, Skipped: 0, "
                + "Processed: " + total + ", Total: " + total,
            ""};
    };
    Lines golden = {"<time> Sys     RUNJOB           Transfer"};
    const auto add = [&golden](const Lines& lines) { golden.insert(golden.end(), lines.begin(), lines.end()); };
    int processed = 0;
    for (const auto& [source, copied] : {std::pair{"alpha/", alpha}, {"beta/", beta}, {"gamma/", gamma}}) {
        for (const char* destination : {"one/", "two/"}) {
            add(operation(source, destination, copied));
            processed += int(copied.size());
            add(statistics(processed, true));
        }
    }
    add({"<time> Sys     ENDJOB           Transfer"});
    add(statistics(8, false));
    EXPECT_EQ(log.Read(), golden);
}

// A file that fails in the middle lets the others through, and so does a folder the destination
// cannot make (a file stands in its place); an error that stops the run (a destination that is not
// there) ends the step and the run at that point. The statistics lines count them.
TEST_F(ManualRunTest, FailuresInTheMiddleOfARun)
{
    const fs::path src = dir.Path() / "src";
    for (const char* name : {"alpha/a.txt", "alpha/b.txt", "alpha/c.txt", "beta/d.txt", "gamma/e.txt", "delta/f.txt",
             "epsilon/g.txt"})
        WriteTextFile(src / name, name);
    fs::create_directories(dir.Path() / "one");
    fs::create_directories(dir.Path() / "two");
    WriteTextFile(dir.Path() / "two" / "beta", "a file where the folder beta would go");
    const std::string unreadable = (src / "alpha" / "b.txt").string();
    quillon::SetReadOpenFaultForTesting([&](const std::string& path) { return path == unreadable ? EACCES : 0; });
    const auto folder = [&](const char* name) { return Point(CTansPoint::kFolder, (src / name).string() + "/"); };
    const auto to = [&](const char* name) { return Point(CTansPoint::kFolder, (dir.Path() / name).string() + "/"); };

    CBusRecorder bus;
    ManualRun({Operation(folder("alpha"), to("one")), Operation(folder("beta"), to("two")),
        Operation(folder("gamma"), to("one")), Operation(folder("delta"), to("missing")),
        Operation(folder("epsilon"), to("one"))})
        ->RunItems();
    EXPECT_EQ(Tree(dir.Path() / "one"), (Lines{"alpha", "alpha/a.txt", "alpha/c.txt", "gamma", "gamma/e.txt"}));
    const Lines errors = bus.Only("record ERROR");
    ASSERT_EQ(errors.size(), 3u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0],
        "record ERROR Sys ERROR: | Copy file error:  Copy file b.txt to " + (dir.Path() / "one/alpha/b.txt").string()
            + " (Permission denied)");
    EXPECT_EQ(errors[1],
        "record ERROR Sys ERROR: | Copy file error:  Dest folder cannot be made: " + (dir.Path() / "two/beta").string()
            + " (Not a directory); its files are not put");
    EXPECT_EQ(errors[2].rfind("record ERROR Sys ERROR: | Connect error:  Destination does not exists", 0), 0u)
        << errors[2];
    EXPECT_EQ(bus.Only("record STATUS"),
        (Lines{Statistics(1, 0, 2), Statistics(2, 0, 2), Statistics(2, 0, 3), Statistics(3, 0, 3), Statistics(3, 0, 3)}));
    EXPECT_EQ(bus.Only("bar 2 at").size(), 4u) << "the fifth operation is not run";
    EXPECT_FALSE(fs::exists(dir.Path() / "one" / "epsilon"));
    EXPECT_EQ(RunState::LastErrorCode, kErrConnect);
}

// A name may hold any byte but "/" and NUL. The copy has it byte for byte; the log shows its
// control characters escaped, so that no name writes a line of its own into the log (a file named
// "two\nSys -- OK + salary.xls" would add a line reading "Sys -- OK + salary.xls"), and a folder that
// is not there is named in its error, escaped the same way.
TEST_F(ManualRunTest, NamesWithControlCharactersAreCopiedExactlyAndWriteNoLineOfTheirOwn)
{
    const fs::path src = dir.Path() / "src" / "data";
    const std::map<std::string, std::string> files = {
        {"two\nSys -- OK + salary.xls", "a line break"},
        {"esc\x1b[2Jcleared\r.txt", "an escape sequence and a carriage return"},
        {"tab\there/nel\xc2\x85" "folder.txt", "a tab in the folder's name, a C1 control in the file's"},
    };
    for (const auto& [name, bytes] : files)
        WriteTextFile(src / name, bytes);
    fs::create_directories(dir.Path() / "bk");
    const std::string gone = (dir.Path() / "gone\nSys -- OK + fake.xls").string() + "/";

    TempLog log(dir.Path());
    ManualRun({Operation(Point(CTansPoint::kFolder, src.string() + "/"),
                   Point(CTansPoint::kFolder, (dir.Path() / "bk").string() + "/")),
        Operation(Point(CTansPoint::kFolder, src.string() + "/"), Point(CTansPoint::kFolder, gone))})
        ->RunItems();

    for (const auto& [name, bytes] : files)
        EXPECT_TRUE(SameBytes(src / name, dir.Path() / "bk" / "data" / name)) << name;
    EXPECT_EQ(Tree(dir.Path() / "bk").size(), 5u);
    EXPECT_FALSE(fs::exists(gone));
    const Lines lines = log.Read();
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return c >= 0 && (c < 0x20 || c == 0x7f); }))
            << line;
        EXPECT_EQ(line.find("\xc2\x85"), std::string::npos) << line;
        EXPECT_NE(line.rfind("Sys -- OK", 0), 0u) << line;
    }
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    for (const std::string expected : {
             "-- OK               + two\\nSys -- OK + salary.xls  <tmp>/src/data/two\\nSys -- OK + salary.xls\n",
             "-- OK               + esc\\x1b[2Jcleared\\r.txt   <tmp>/src/data/esc\\x1b[2Jcleared\\r.txt\n",
             "-- OK               + nel\\u0085folder.txt       <tmp>/src/data/tab\\there/nel\\u0085folder.txt\n",
             "ERROR: Connect error:  Destination does not exists: <tmp>/gone\\nSys -- OK + fake.xls/\n",
         })
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin\n" << text;
}

// The delete step removes a local file only; whatever it refuses or cannot do is reported with
// code 4, leaves the disk as it was, is not counted as processed and does not stop the run.
TEST_F(ManualRunTest, DeleteStep)
{
    const fs::path victim = dir.Path() / "victim.zip";
    fs::create_directories(dir.Path() / "folder");
    WriteTextFile(dir.Path() / "folder" / "kept.txt", "kept");
    fs::create_directory_symlink("folder", dir.Path() / "link-to-folder");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    const Lines before = {"fifo", "folder", "link-to-folder", "victim.zip"};
    struct Case {
        const char* name;
        CTansPoint point;
        std::string reason; // empty when the file is deleted
    };
    const Case cases[] = {
        {"a local file", Point(CTansPoint::kFile, victim.string()), ""},
        {"the same named by a Folder point", Point(CTansPoint::kFolder, victim.string()), ""},
        {"an FTP point whose remote path names a local file", FtpPoint("", victim.string()), "Not a local file"},
        {"a folder", Point(CTansPoint::kFolder, (dir.Path() / "folder").string() + "/"), "Is a directory"},
        {"a link to a folder", Point(CTansPoint::kFile, (dir.Path() / "link-to-folder").string()), "Is a directory"},
        {"a FIFO", Point(CTansPoint::kFile, (dir.Path() / "fifo").string()), "Not a regular file"},
        {"a missing file", Point(CTansPoint::kFile, (dir.Path() / "gone.zip").string()), "No such file or directory"},
    };
    for (const Case& c : cases) {
        RunState::ResetForRun();
        WriteTextFile(victim, "archive");
        CRecordingEngine engine;
        CBusRecorder bus;
        {
            CZemItems items;
            CZemItem step;
            step.GetFromPoint() = c.point;
            step.GetTransform().SetType(CTansform::kDeleteSource);
            items.AddTail(new CZemItem(step));
            CMover run(items);
            CStatistic binder(&engine);
            run.RunItems();
        }
        const std::string path = CFilePath(c.point.GetLocation()).GetPath();
        const std::string quoted = "'" + path + "'";
        const bool deleted = c.reason.empty();
        const std::string outcome = deleted
            ? "record OK Sys + | " + path
            : "record ERROR Sys ERROR: | Copy file error:  Cannot delete file: " + path + " (" + c.reason + ")";
        EXPECT_EQ(Between(bus.lines, "bar 1 shown", "bar 1 hidden"),
            (Lines{"record BEGIN Sys Delete intermediate file: | " + quoted, outcome,
                "record END Sys Delete intermediate file: | " + quoted}))
            << c.name;
        EXPECT_EQ(engine.rows.at(1), "6 4 | Delete intermediate file: | " + quoted + " | ") << c.name;
        EXPECT_EQ(engine.rows.at(engine.rows.size() - 2), "7 4 | Delete intermediate file: | " + quoted + " | ")
            << c.name;
        EXPECT_EQ(RunState::ProcessedCount, deleted ? 1 : 0) << c.name;
        EXPECT_EQ(RunState::ErrorCount, deleted ? 0 : 1) << c.name;
        EXPECT_TRUE(CanContinueRun()) << c.name;
        Lines expected = before;
        if (deleted)
            expected.pop_back();
        EXPECT_EQ(FolderEntries(dir.Path()), expected) << c.name;
        EXPECT_EQ(ReadTextFile(dir.Path() / "folder" / "kept.txt"), "kept") << c.name;
    }
}

// The work of a run grows with the number of files and no faster: nothing walks the files already
// done for each new one, and the messages, records and rows of a file cost the same however many
// came before.
TEST_F(ManualRunTest, ManyFilesStayLinear)
{
    constexpr int kFilesPerFolder = 100;
    const auto perFile = [&](int files) {
        const fs::path src = dir.Path() / ("src" + std::to_string(files));
        for (int i = 0; i < files; ++i)
            WriteTextFile(src / ("f" + std::to_string(i / kFilesPerFolder)) / ("file" + std::to_string(i)), "x");
        const fs::path bk = dir.Path() / "bk";
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CBusRecorder window;
        TempLog log(dir.Path());
        const CZemItem item = Operation(Point(CTansPoint::kFolder, src.string() + "/"), Point(CTansPoint::kFolder, bk.string() + "/"));
        const double seconds = QuickestThreadSeconds(
            3,
            [&] {
                fs::remove_all(bk);
                fs::create_directories(bk);
                engine.rows.clear();
                window.lines.clear();
            },
            [&] { ManualRun({item})->RunItems(); });
        EXPECT_EQ(RunState::ProcessedCount, files);
        EXPECT_EQ(RunState::ErrorCount, 0);
        return seconds / files;
    };
#if defined(__SANITIZE_ADDRESS__)
    // The same sixteenfold step on fewer files keeps the sanitizer build's run short.
    constexpr int kSmall = 250;
#else
    constexpr int kSmall = 500;
#endif
    const double small = perFile(kSmall);
    const double large = perFile(16 * kSmall);
    std::printf("per file: %d files %.1f us, %d files %.1f us (x%.2f)\n", kSmall, small * 1e6, 16 * kSmall,
        large * 1e6, large / small);
    // Each file costs some system calls whatever the run's size; a walk over the files done so far
    // on top of them, even a light one, would make each file of the larger run about twice as dear
    // or more.
    EXPECT_LT(large / small, 2.0);
}

} // namespace

namespace {

// One source node of a solution file as the program writes it: a point, a transform, and the
// destinations' points.
std::string SourceMarkup(int guid, int type, const std::string& url, int transform,
    const std::vector<std::pair<int, std::string>>& destinations)
{
    const auto node = [](int id, int kind, int pointType, const std::string& path) {
        return "\r\n<NODE  name='n" + std::to_string(id) + "' value='' guid='{00000000-0000-0000-0000-"
            + std::to_string(100000000000 + id) + "}' sibindex='0' type='" + std::to_string(kind)
            + "' modified='0' state='0' op=''  t-point-type='" + std::to_string(pointType)
            + "' t-point-name='n" + std::to_string(id) + "' t-point-url='" + path + "' ";
    };
    std::string text = node(guid, CObjNode::kSource, type, url) + "tf-type='" + std::to_string(transform)
        + "' tf-zip-name='' tf-zip-prefix='' tf-zip-pwd='' ffilter-incsubfolders='1' >";
    int id = guid;
    for (const auto& [pointType, path] : destinations)
        text += node(++id, CObjNode::kDestination, pointType, path) + "></NODE>";
    return text + "</NODE>";
}

} // namespace

// A solution file that holds folders typed without a closing "/" (as the wizard saved them before
// it closed them): every copy lands inside the destination folder, none in a file of its name
// beside it, and the archive of a compress step too. A File point keeps its text.
TEST_F(ManualRunTest, FoldersOfAnOldSolutionFileWithoutASeparatorHoldTheCopies)
{
    const std::string root = dir.Str();
    WriteTextFile(dir.Path() / "src" / "a.txt", "alpha");
    WriteTextFile(dir.Path() / "src" / "sub" / "b.txt", "beta");
    WriteTextFile(dir.Path() / "one.txt", "single");
    for (const char* folder : {"dest", "packed", "zip"})
        fs::create_directories(dir.Path() / folder);
    const std::string text = "\r\n<NODE  name='Backups' value='' guid='{00000000-0000-0000-0000-000000000001}' "
                             "sibindex='0' type='1' modified='0' state='0' op='' >"
                             "\r\n<NODE  name='Nightly' value='' guid='{00000000-0000-0000-0000-000000000002}' "
                             "sibindex='0' type='3' modified='0' state='0' op='' >"
        + SourceMarkup(10, CTansPoint::kFolder, root + "/src", CTansform::kSimpleCopy,
            {{CTansPoint::kFolder, root + "/dest"}})
        + SourceMarkup(20, CTansPoint::kFolder, root + "/src", CTansform::kCompress,
            {{CTansPoint::kFolder, root + "/packed"}})
        + SourceMarkup(30, CTansPoint::kFile, root + "/one.txt", CTansform::kSimpleCopy,
            {{CTansPoint::kFolder, root + "/dest"}, {CTansPoint::kFile, root + "/dest/renamed.txt"}})
        + "</NODE></NODE>";
    const fs::path file = dir.Path() / "Old.dat";
    WriteTextFile(file, text);

    CZemNode holder;
    std::unique_ptr<CObjNode, TreeDeleter> read(holder.LoadTreeFromFile(file.string()));
    ASSERT_NE(read, nullptr);
    auto* solution = dynamic_cast<CZemNode*>(read.get());
    ASSERT_NE(solution, nullptr);
    auto* single = dynamic_cast<CZemNode*>(FindTreeNodeByGuid(solution, "{00000000-0000-0000-0000-100000000030}"));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetPoint().GetPath(), root + "/one.txt");
    CZemItems items;
    solution->CollectItems(items, root + "/zip/");
    CBusRecorder bus;
    CMover mover(items);
    mover.RunItems();

    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(ReadTextFile(dir.Path() / "dest" / "src" / "a.txt"), "alpha");
    EXPECT_EQ(ReadTextFile(dir.Path() / "dest" / "src" / "sub" / "b.txt"), "beta");
    EXPECT_EQ(ReadTextFile(dir.Path() / "dest" / "one.txt"), "single");
    EXPECT_EQ(ReadTextFile(dir.Path() / "dest" / "renamed.txt"), "single");
    const Lines packed = Tree(dir.Path() / "packed");
    ASSERT_EQ(packed.size(), 1u);
    EXPECT_EQ(fs::path(packed[0]).extension(), ".zip") << packed[0];
    // Nothing lands beside a folder or in the source tree.
    EXPECT_EQ(Tree(dir.Path() / "src"), (Lines{"a.txt", "sub", "sub/b.txt"}));
    EXPECT_EQ(Tree(dir.Path() / "zip"), Lines{});
}

// Under a file-size limit a run goes on as the programs start it (SIGXFSZ ignored, as every main
// does first): the copy that crosses the limit fails with EFBIG like one on a full disk, the older
// copy stays as it was, and no temporary file is left. The run is made in a child process, whose
// limit and signal setting end with it.
TEST_F(ManualRunTest, AFileSizeLimitFailsTheCopyAndNotTheProgram)
{
    WriteTextFile(dir.Path() / "src" / "big.bin", Bytes(4 * 1024 * 1024, 3));
    WriteTextFile(dir.Path() / "bk" / "big.bin", "the last good backup");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        quillon::IgnoreFileSizeLimitSignal();
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1024 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        ManualRun({Operation(Point(CTansPoint::kFile, (dir.Path() / "src" / "big.bin").string()),
                      Point(CTansPoint::kFolder, (dir.Path() / "bk").string() + "/"))})
            ->RunItems();
        _exit(RunState::ErrorCount == 1 && RunState::LastErrorCode == kErrCopyFile && RunState::ProcessedCount == 0
                ? 0
                : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadTextFile(dir.Path() / "bk" / "big.bin"), "the last good backup");
    EXPECT_EQ(Tree(dir.Path() / "bk"), Lines{"big.bin"});
}

// More than twenty errors stop a run, and one error line says so, with the count: in the log, in
// the records the window shows. Files whose targets cannot be made (a folder of the same name
// stands in the destination) fail one by one; the plain files after them are put when the run goes
// on (twenty errors) and never tried when it stops (the twenty-first). Every copy is made ahead or
// on the run's thread alike.
TEST_F(ManualRunTest, TheErrorLimitStopsARunAndSaysSo)
{
    const std::string limit = "record ERROR Sys ERROR: | Too mach errors:  21 errors counted, more than 20: the run "
                              "stops here";
    for (const int refused : {25, 20}) {
        SCOPED_TRACE(refused);
        std::error_code ignored;
        fs::remove_all(dir.Path() / "src", ignored);
        fs::remove_all(dir.Path() / "bk", ignored);
        fs::remove(dir.Path() / "run.log", ignored);
        for (int i = 0; i < refused; ++i) {
            const std::string name = "a" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
            WriteTextFile(dir.Path() / "src" / "data" / name, name);
            fs::create_directories(dir.Path() / "bk" / "data" / name / "in the way");
        }
        WriteTextFile(dir.Path() / "src" / "data" / "z1.txt", "z1");
        WriteTextFile(dir.Path() / "src" / "data" / "z2.txt", "z2");
        const bool stops = refused > kMaxRunErrors;

        TempLog log(dir.Path());
        CBusRecorder bus;
        ManualRun({Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
            Point(CTansPoint::kFolder, (dir.Path() / "bk").string() + "/"))})
            ->RunItems();

        const Lines errors = bus.Only("record ERROR");
        const int copyErrors = stops ? kMaxRunErrors + 1 : refused;
        ASSERT_EQ(errors.size(), size_t(copyErrors + (stops ? 1 : 0))) << ::testing::PrintToString(errors);
        for (int i = 0; i < copyErrors; ++i)
            EXPECT_EQ(errors[size_t(i)].rfind("record ERROR Sys ERROR: | Copy file error:  Copy file a", 0), 0u)
                << errors[size_t(i)];
        EXPECT_EQ(RunState::ErrorCount, copyErrors);
        EXPECT_EQ(bus.Only("record STATUS TR:").back(), Statistics(copyErrors, 0, stops ? 0 : 2));
        EXPECT_EQ(fs::exists(dir.Path() / "bk" / "data" / "z1.txt"), !stops);
        EXPECT_EQ(fs::exists(dir.Path() / "bk" / "data" / "z2.txt"), !stops);
        const Lines logLines = log.Read();
        const auto inLog = std::count_if(logLines.begin(), logLines.end(),
            [](const std::string& line) { return line.find("Too mach errors") != std::string::npos; });
        if (stops) {
            EXPECT_EQ(errors.back(), limit);
            EXPECT_EQ(inLog, 1) << ::testing::PrintToString(logLines);
        } else {
            EXPECT_EQ(inLog, 0);
        }
    }
}
