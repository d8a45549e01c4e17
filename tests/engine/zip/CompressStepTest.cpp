#include "engine/job/ZemNode.h"
#include "engine/local/LocalSource.h"
#include "engine/run/AutoRunner.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "engine/zip/LocalZipSource.h"
#include "model/core/TextUtils.h"
#include "model/log/LogDepth.h"
#include "platform/files/FileCopy.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <regex>

namespace {

// A from-end that finds nothing at all, not even its root.
class CNothingFound : public CLocalSource {
public:
    using CLocalSource::CLocalSource;
    bool Enumerate() override { return true; }
};

CZemItem CompressOperation(const CTansPoint& from, const std::string& archive, int extraBits = 0)
{
    CZemItem item = Operation(from, Point(CTansPoint::kFolder, archive), CTansform::kCompress | extraBits);
    item.GetTransform().ClearBits(CTansform::kSimpleCopy);
    return item;
}

class CompressStepTest : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        fs::create_directories(zip);
    }
    std::string Src(const std::string& rest) const { return (dir.Path() / "src").string() + "/" + rest; }
    std::string Archive() const { return (zip / "x.zip").string(); }
    CZemItem DataToArchive(int extraBits = 0) const
    {
        return CompressOperation(Point(CTansPoint::kFolder, Src("data/")), Archive(), extraBits);
    }
    std::string SizeText(const fs::path& archive) const
    {
        return archive.filename().string() + ", Size = " + FormatThousands64(fs::file_size(archive)) + " Bytes";
    }

    TempHome home;
    TempDir dir;
    fs::path zip = dir.Path() / "Zip";
    FileLayerReset reset;
    CMover runner{nullptr};
};

// The "Copy" records around the packing, the source and destination records, one OK record per
// file, and the archive's size at the end; the rows carry the archive action.
TEST_F(CompressStepTest, RecordsAndRows)
{
    WriteTextFile(dir.Path() / "src" / "data" / "a.txt", "alpha");
    WriteTextFile(dir.Path() / "src" / "data" / "sub" / "b.txt", Bytes(70000, 1));
    CRecordingEngine engine;
    CStatistic binder(&engine);
    CLocalSource from(DataToArchive());
    CLocalZipSource to(DataToArchive());
    CBusRecorder bus;
    ASSERT_TRUE(runner.CompressFiles(&from, &to));
    const std::string size = SizeText(zip / "x.zip");
    EXPECT_EQ(Without(bus.Only("record"), {"record OK"}),
        (Lines{"record START Sys Copy | ", "record SOURCE Sys  | " + Src("data/"), "record DESTINATION Sys  | " + Archive(),
            "record DONE Sys Copy | " + size}));
    EXPECT_EQ(bus.Only("record OK"),
        (Lines{"record OK Sys + | file " + Src("data/a.txt"), "record OK Sys + | file " + Src("data/sub/b.txt")}));
    EXPECT_EQ(bus.Only("bar 1"), (Lines{"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}));
    EXPECT_EQ(engine.rows.front(), "8 2 | Copy |  | ");
    EXPECT_EQ(engine.rows.back(), "9 2 | Copy | " + size + " | ");
    EXPECT_EQ(RunState::CurrentAction, kActionToZip);
    EXPECT_EQ(GetLogDepth(), 0);
    EXPECT_EQ(UnzipTest(zip / "x.zip").exitCode, 0);
}

// The closing record groups the size in thousands: an archive of exactly 1234567 bytes, made by
// growing an incompressible file until the archive has that size.
TEST_F(CompressStepTest, ArchiveSizeInThousands)
{
    const fs::path file = dir.Path() / "src" / "backup.bin";
    const std::string bytes = Bytes(1300000, 8);
    uint64_t archiveSize = 0;
    size_t fileSize = 1234567 - 200;
    for (int attempt = 0; attempt < 10 && archiveSize != 1234567; ++attempt) {
        WriteTextFile(file, bytes.substr(0, fileSize));
        const CZemItem item = CompressOperation(Point(CTansPoint::kFile, file.string()), (zip / "backup.zip").string());
        CLocalSource from(item);
        CLocalZipSource to(item);
        CBusRecorder bus;
        ASSERT_TRUE(runner.CompressFiles(&from, &to));
        archiveSize = fs::file_size(zip / "backup.zip");
        if (archiveSize == 1234567) {
            EXPECT_EQ(bus.Only("record DONE"), Lines{"record DONE Sys Copy | backup.zip, Size = 1,234,567 Bytes"});
        }
        fileSize += 1234567 - static_cast<int64_t>(archiveSize);
    }
    EXPECT_EQ(archiveSize, 1234567u);
}

// A from-end with no files at all, and an empty folder: the archive is made empty, the closing
// record gives its size, the answer is TRUE.
TEST_F(CompressStepTest, NoFilesGiveAnEmptyArchive)
{
    fs::create_directories(dir.Path() / "src" / "data");
    for (const bool listed : {false, true}) {
        RunState::ResetForRun();
        std::unique_ptr<CLocalSource> from = listed ? std::make_unique<CLocalSource>(DataToArchive())
                                                    : std::make_unique<CNothingFound>(DataToArchive());
        CLocalZipSource to(DataToArchive());
        CBusRecorder bus;
        EXPECT_TRUE(runner.CompressFiles(from.get(), &to)) << listed;
        // The listed empty folder is its tree's root: one data file, skipped.
        EXPECT_EQ(bus.Only("bar 1 range"), Lines{listed ? "bar 1 range 1" : "bar 1 range 0"});
        EXPECT_EQ(bus.Only("record DONE"), Lines{"record DONE Sys Copy | x.zip, Size = 22 Bytes"}) << listed;
        EXPECT_EQ(LinesStartingWith(PythonZipCheck(zip / "x.zip", "").output, "comment="),
            Lines{"comment=b'' entries=0"});
        EXPECT_EQ(RunState::ErrorCount, 0);
    }
}

// Three files, the second of which cannot be read: all three are tried, the archive holds two, the
// error count grew by one and the answer is TRUE.
TEST_F(CompressStepTest, SecondOfThreeUnreadable)
{
    for (const char* name : {"1.txt", "2.txt", "3.txt"})
        WriteTextFile(dir.Path() / "src" / "data" / name, name);
    const std::string second = Src("data/2.txt");
    quillon::SetReadOpenFaultForTesting([&](const std::string& path) { return path == second ? EACCES : 0; });
    CLocalSource from(DataToArchive());
    CLocalZipSource to(DataToArchive());
    CBusRecorder bus;
    EXPECT_TRUE(runner.CompressFiles(&from, &to));
    EXPECT_EQ(RunState::ErrorCount, 1);
    EXPECT_EQ(RunState::LastErrorCode, kErrReadAccess);
    EXPECT_EQ(bus.Only("bar 1"), (Lines{"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}));
    const CommandResult python = PythonZipCheck(zip / "x.zip", "",
        {{"1.txt", dir.Path() / "src" / "data" / "1.txt"}, {"3.txt", dir.Path() / "src" / "data" / "3.txt"}});
    EXPECT_EQ(LinesStartingWith(python.output, "entry "),
        (Lines{"entry 1.txt size=5 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
            "entry 3.txt size=5 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes"}));
}

// Failures of the archive itself: code 7 once, the step answers FALSE, the archive of the last run
// stays as it was and no temporary file is left in the Zip folder. Entries are written behind the
// reading, so the full disk in the second entry of three is seen when the archive is closed.
TEST_F(CompressStepTest, ArchiveFailuresEndTheStep)
{
    for (const char* name : {"1.bin", "2.bin", "3.bin"})
        WriteTextFile(dir.Path() / "src" / "data" / name, Bytes(200000, name[0]));
    struct Case {
        const char* name;
        std::function<void()> arm;
        std::string error;
        Lines bar;
    };
    const Case cases[] = {
        {"a full disk in the second entry",
            [] {
                quillon::SetWriteFaultForTesting([](uint64_t offset, size_t) { return offset >= 300000 ? ENOSPC : 0; });
            },
            "record ERROR Sys ERROR: | Exception error:  Cannot write 2.bin into the archive " + Archive()
                + ": No space left on device",
            {"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}},
        {"the finished archive cannot take its place",
            [] {
                quillon::SetBeforeRenameHookForTesting([](const std::string&, const std::string&) { return false; });
            },
            "record ERROR Sys ERROR: | Exception error:  Cannot finish the archive " + Archive() + ": Input/output error",
            {"bar 1 range 4", "bar 1 at 1", "bar 1 at 2", "bar 1 at 3", "bar 1 at 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::ResetForRun();
        WriteTextFile(zip / "x.zip", "the archive of the last run");
        c.arm();
        CLocalSource from(DataToArchive());
        CLocalZipSource to(DataToArchive());
        CBusRecorder bus;
        EXPECT_FALSE(runner.CompressFiles(&from, &to));
        quillon::SetWriteFaultForTesting(nullptr);
        quillon::SetBeforeRenameHookForTesting(nullptr);
        EXPECT_EQ(bus.Only("record ERROR"), Lines{c.error});
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_FALSE(CanContinueRun());
        EXPECT_EQ(bus.Only("bar 1"), c.bar);
        EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
        EXPECT_EQ(ReadTextFile(zip / "x.zip"), "the archive of the last run");
        EXPECT_EQ(GetLogDepth(), 0);
    }
}

// A tree with empty files and empty folders, packed with and without a password: every reader
// opens the archive and finds each file whole; an encrypted empty entry carries its 12-byte header
// like any other.
TEST_F(CompressStepTest, EmptyFilesAndFoldersOpenInEveryReader)
{
    const std::map<std::string, std::string> files = {
        {"empty", ""}, {"a.txt", "alpha\n"}, {"sub/also empty", ""}, {"sub/deeper/b.bin", Bytes(70000, 2)}};
    std::map<std::string, fs::path> contents;
    for (const auto& [name, bytes] : files) {
        contents[name] = dir.Path() / "src" / "data" / name;
        WriteTextFile(contents[name], bytes);
    }
    fs::create_directories(dir.Path() / "src" / "data" / "empty folder");
    fs::create_directories(dir.Path() / "src" / "data" / "sub" / "empty too");
    for (const std::string password : {"", "Sommer 2024!"}) {
        SCOPED_TRACE(password.empty() ? "plain" : "with a password");
        RunState::ResetForRun();
        CZemItem item = DataToArchive(password.empty() ? 0 : CTansform::kPasswordProtected);
        if (!password.empty())
            item.GetTransform().SetZipPassword(password);
        CLocalSource from(item);
        CLocalZipSource to(item);
        CBusRecorder bus;
        ASSERT_TRUE(runner.CompressFiles(&from, &to));
        EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(bus.Only("record ERROR"));
        const CommandResult unzip = UnzipTest(zip / "x.zip", password);
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
        EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output;
        const CommandResult sevenZip = SevenZipTest(zip / "x.zip", password);
        EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output;
        if (password.empty()) {
            const CommandResult bsdtar = BsdtarList(zip / "x.zip");
            EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.output;
            EXPECT_EQ(quillon::SplitLines(bsdtar.output).size(), files.size()) << bsdtar.output;
        }
        const CommandResult python = PythonZipCheck(zip / "x.zip", password, contents);
        EXPECT_EQ(LinesStartingWith(python.output, "summary "),
            Lines{"summary entries=4 same=4 crc_ok=4 level1=4 refused=0 zip64=0"}) << python.output;
    }
}

// A stop while the files are packed: the file being read is reported as aborted, the new archive
// is given up with the entries still being packed, and the archive of the last run stays.
TEST_F(CompressStepTest, StopInTheMiddleKeepsTheOldArchive)
{
    for (int i = 0; i < 300; ++i)
        WriteTextFile(dir.Path() / "src" / "data" / ("f" + std::to_string(100 + i)), Bytes(60000 + i, i));
    WriteTextFile(zip / "x.zip", "the archive of the last run");
    CLocalSource from(DataToArchive());
    CLocalZipSource to(DataToArchive());
    CActOnce bus("record OK Sys + | file " + Src("data/f250"), [] { RunState::StopRequested.store(true); });
    EXPECT_FALSE(runner.CompressFiles(&from, &to));
    EXPECT_EQ(bus.Only("record OK Sys + | file ").size(), 151u);
    EXPECT_EQ(bus.Only("record ERROR"), Lines{"record ERROR Sys ERROR: | Aborted by user:  Aborted by user"})
        << ::testing::PrintToString(bus.Only("record"));
    EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
    EXPECT_EQ(ReadTextFile(zip / "x.zip"), "the archive of the last run");
}

// More than 20 files that cannot be read stop the run: the archive, which lacks them, is given up.
TEST_F(CompressStepTest, RunStoppedByTooManyErrorsLeavesNoArchive)
{
    for (int i = 0; i < 25; ++i)
        WriteTextFile(dir.Path() / "src" / "data" / ("f" + std::to_string(100 + i)), "x");
    quillon::SetReadOpenFaultForTesting([](const std::string&) { return EACCES; });
    CLocalSource from(DataToArchive());
    CLocalZipSource to(DataToArchive());
    CBusRecorder bus;
    EXPECT_FALSE(runner.CompressFiles(&from, &to));
    EXPECT_EQ(RunState::ErrorCount, 21);
    EXPECT_FALSE(CanContinueRun());
    EXPECT_EQ(bus.Only("bar 1 at").size(), 22u) << "the root and 21 files";
    EXPECT_EQ(FolderEntries(zip), Lines{});
}

// An archive that cannot be started: FALSE, nothing put, bar 1 untouched, no closing record, and
// the log indentation as before.
TEST_F(CompressStepTest, ArchiveThatCannotBeOpened)
{
    WriteTextFile(dir.Path() / "src" / "data" / "a.txt", "alpha");
    CZemItem locked = DataToArchive(CTansform::kPasswordProtected);
    locked.GetTransform().ReadAttribute("tf-zip-pwd", "QSB1:AAAAAAAA");
    struct Case {
        const char* name;
        CZemItem item;
        std::string error;
    };
    const Case cases[] = {
        {"a password that cannot be read", locked,
            "record ERROR Sys ERROR: | Exception error:  The archive password cannot be read"},
        {"a Zip folder that is missing",
            CompressOperation(Point(CTansPoint::kFolder, Src("data/")), (dir.Path() / "gone" / "x.zip").string()),
            "record ERROR Sys ERROR: | Exception error:  Cannot create the archive "
                + (dir.Path() / "gone" / "x.zip").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::ResetForRun();
        SetLogDepth(3);
        CLocalSource from(c.item);
        CLocalZipSource to(c.item);
        CBusRecorder bus;
        EXPECT_FALSE(runner.CompressFiles(&from, &to));
        EXPECT_EQ(bus.Only("record"), (Lines{"record START Sys Copy | ", "record SOURCE Sys  | " + Src("data/"),
                                          "record DESTINATION Sys  | " + to.GetDestinationRoot().GetPath(), c.error}));
        EXPECT_TRUE(bus.Only("bar 1").empty());
        EXPECT_EQ(GetLogDepth(), 3);
        EXPECT_EQ(RunState::ProcessedCount, 0);
        EXPECT_EQ(FolderEntries(zip), Lines{});
    }
    SetLogDepth(0);
    CLocalZipSource end(DataToArchive());
    EXPECT_FALSE(runner.CompressFiles(nullptr, &end));
    CLocalSource notAnArchive(DataToArchive());
    EXPECT_FALSE(runner.CompressFiles(&notAnArchive, &notAnArchive));
}

// The step for an FTP from-end, here run on local files: each file's copy with its own log lines,
// no records of the step's own.
TEST_F(CompressStepTest, AddFilesToZipLogsEachCopy)
{
    WriteTextFile(dir.Path() / "src" / "data" / "a.txt", "alpha");
    CLocalSource from(DataToArchive());
    CLocalZipSource to(DataToArchive());
    CBusRecorder bus;
    EXPECT_TRUE(runner.AddFilesToZip(&from, &to));
    EXPECT_EQ(bus.Only("record"),
        (Lines{"record START Sys Open media | ", "record SOURCE Sys  | " + Src("data/a.txt"),
            "record DESTINATION Sys  | a.txt ==> " + Archive(), "record DONE Sys Open media | ",
            "record OK Sys + | file " + Src("data/a.txt")}));
    EXPECT_EQ(RunState::CurrentAction, kActionToZip);
    EXPECT_EQ(UnzipTest(zip / "x.zip").exitCode, 0);
}

struct TreeDeleter {
    void operator()(CObjNode* node) const { node->DeleteTree(); }
};

// A job as the user makes it: one folder source, kind Compress + Password + Auto name with a
// prefix, two destinations. The manual run packs the archive in the Zip folder, copies it to both
// destinations and deletes it from the Zip folder; both copies open with the password.
TEST_F(CompressStepTest, CompressPasswordAutoJobToTwoDestinations)
{
    const std::map<std::string, std::string> files = {{"a.txt", "alpha\n"},
        {"sub/b.bin", Bytes(3 * kCopyBlockBytes + 5, 4)}, {"sub/deeper/c d.txt", "with a blank"}};
    for (const auto& [name, bytes] : files)
        WriteTextFile(dir.Path() / "src" / "Reports" / name, bytes);
    fs::create_directories(dir.Path() / "one");
    fs::create_directories(dir.Path() / "two");

    std::unique_ptr<CZemNode, TreeDeleter> solution(new CZemNode("Backups", CObjNode::kSolution));
    auto* project = AttachChildNode(solution.get(), new CZemNode("Office", CObjNode::kProject));
    auto* job = AttachChildNode(project, new CZemNode("Nightly", CObjNode::kJob));
    auto* source = AttachChildNode(job, new CZemNode("Reports", CObjNode::kSource));
    source->GetPoint() = Point(CTansPoint::kFolder, Src("Reports/"));
    CTansform& transform = source->GetTransform();
    transform.SetDefaults();
    transform.SetType(CTansform::kCompress | CTansform::kPasswordProtected | CTansform::kAutoZipName);
    transform.SetZipPrefix("Bk");
    transform.SetZipPassword("Sommer 2024!");
    for (const char* name : {"one", "two"}) {
        auto* destination = AttachChildNode(source, new CZemNode(name, CObjNode::kDestination));
        destination->GetPoint() = Point(CTansPoint::kFolder, (dir.Path() / name).string() + "/");
    }
    solution->RegenerateGuids(true);
    CZemItems items;
    solution->CollectItems(items, zip.string() + "/");
    ASSERT_EQ(items.GetCount(), 4u) << "compress, two copies, delete";

    // The archive in the Zip folder, seen as the first copy begins.
    Lines zipFolderAtCopy;
    CActOnce bus("record BEGIN Sys Copy file:", [&] { zipFolderAtCopy = FolderEntries(zip); });
    CMover(items).RunItems();

    EXPECT_EQ(RunState::ErrorCount, 0) << ::testing::PrintToString(bus.Only("record ERROR"));
    ASSERT_EQ(zipFolderAtCopy.size(), 1u);
    const std::string archive = zipFolderAtCopy[0];
    EXPECT_TRUE(std::regex_match(archive, std::regex(R"(BkReports(_\d+)+\.zip)"))) << archive;
    EXPECT_EQ(FolderEntries(zip), Lines{}) << "the archive is deleted once copied";
    EXPECT_EQ(bus.Only("record OK Sys + | " + (zip / archive).string()).size(), 1u) << "the delete step";

    std::map<std::string, fs::path> contents;
    for (const auto& [name, bytes] : files)
        contents[name] = dir.Path() / "src" / "Reports" / name;
    for (const char* name : {"one", "two"}) {
        SCOPED_TRACE(name);
        const fs::path copy = dir.Path() / name / archive;
        EXPECT_EQ(FolderEntries(dir.Path() / name), Lines{archive});
        const CommandResult right = UnzipTest(copy, "Sommer 2024!");
        EXPECT_EQ(right.exitCode, 0) << right.output;
        EXPECT_NE(UnzipTest(copy, "sommer 2024!").exitCode, 0);
        const CommandResult python = PythonZipCheck(copy, "Sommer 2024!", contents);
        EXPECT_EQ(LinesStartingWith(python.output, "entry ").size(), 3u) << python.output;
        for (const std::string& line : LinesStartingWith(python.output, "entry ")) {
            EXPECT_NE(line.find("crc=ok content=same encrypted=1"), std::string::npos) << line;
        }
        EXPECT_EQ(LinesStartingWith(PythonZipCheck(copy, "wrong").output, "refused ").size(), 3u);
    }
}

} // namespace
