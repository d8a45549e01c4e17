/*
 * Tests the local zip destination end by packing real files and checking the archive with outside
 * readers: Python's zipfile, unzip and zipinfo. CompressItem builds the operation, and PackAll
 * drives the two ends in the order a compress step uses: enumerate the source, open the archive,
 * put each file, close, then ask whether the archive was written. The fixture pins the clock so
 * every entry carries the same time. Cases reset RunState before each pass and clear their
 * injected failure hooks right after packing, so one case's failure does not reach the next.
 * Results are judged by the archive's contents, the RunState counters and the records seen on the
 * bus.
 */
#include "engine/job/Tansform.h"
#include "engine/job/ZemItem.h"
#include "engine/local/LocalFile.h"
#include "engine/local/LocalSource.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "engine/zip/LocalZipFile.h"
#include "engine/zip/LocalZipSource.h"
#include "model/tree/MFCObjNode.h"
#include "platform/system/Clock.h"
#include "platform/files/FileCopy.h"
#include "tests/engine/RunRecorder.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

using Lines = std::vector<std::string>;

// 2022-05-06 07:08:10 UTC.
constexpr time_t kPackTime = 1651820890;

// A compress step's operation: the source point, the archive as a Folder point, kind Compress
// plus whatever the test adds.
CZemItem CompressItem(int fromKind, const std::string& from, const std::string& archive,
    const std::function<void(CTansform&)>& adjust = nullptr)
{
    // The source point takes the given kind and path, while the archive is always a Folder point;
    // adjust runs after SetDefaults and SetType, so the bits and password it sets are added on top
    // of Compress and are not reset.
    CTansPoint source;
    source.SetType(fromKind);
    source.SetPath(from);
    CTansPoint zip;
    zip.SetType(CTansPoint::kFolder);
    zip.SetPath(archive);
    CTansform transform;
    transform.SetDefaults();
    transform.SetType(CTansform::kCompress);
    if (adjust)
        adjust(transform);
    return CZemItem(source, transform, zip);
}

// Records how far the pack got: opened is only tried when enumerated succeeded, written only when
// opened did, and answers holds one result per put, in enumeration order, with the root folder
// first.
struct PackOutcome {
    bool enumerated = false;
    bool opened = false;
    bool written = false;
    std::vector<bool> answers;
};

// What a compress step does with its two ends, without the runner around it.
PackOutcome PackAll(const CZemItem& item, bool logged = false)
{
    // Both ends are built from the same item, so the archive path, filter and password all come
    // from one transform.
    CLocalSource from(item);
    CLocalZipSource to(item);
    PackOutcome outcome;
    outcome.enumerated = from.Enumerate();
    // The && skips OpenDestination entirely when enumeration fails, so no archive is created for a
    // source that could not be listed.
    outcome.opened = outcome.enumerated && to.OpenDestination();
    if (outcome.opened) {
        from.ForEachFile([&](CDataFile* file) {
            // The literal true or false picks whether the put writes the "Open media" records
            // around each copy; LoggedPutWritesTheOpenRecords checks both forms.
            outcome.answers.push_back(logged ? to.PutFileIntoArchive(file, true) : to.PutFileIntoArchive(file, false));
            // Returning CanContinueRun ends the walk once the run has been stopped, for example
            // after an archive failure, so no further files are put.
            return CanContinueRun();
        });
        // Close must come before IsArchiveWritten: entries are written behind the reading, so a
        // failed write to a small archive only shows when it is closed.
        to.Close();
        outcome.written = to.IsArchiveWritten();
    }
    // The source is closed even when the archive never opened.
    from.Close();
    return outcome;
}

class LocalZipSourceTest : public RunStateTest {
protected:
    void SetUp() override
    {
        RunStateTest::SetUp();
        // The paths are set here because they are built from dir, which the fixture creates.
        src = dir.Path() / "src";
        zip = dir.Path() / "Zip";
        // The Zip folder must exist, since an archive is not made in a missing folder (see
        // ArchiveThatCannotBeCreated).
        fs::create_directories(zip);
        // Every entry is stamped with this clock's time rather than the file's own time, which is
        // what EntriesCarryThePackingTimeAndPermissions relies on.
        quillon::SetClockForTesting([] { return kPackTime; });
    }
    // Removes the pinned clock so it does not carry over into other tests.
    void TearDown() override { quillon::SetClockForTesting(nullptr); }

    // src/data/ holding a.txt, sub/b.txt and sub/deeper/c.bin.
    void MakeData()
    {
        WriteTextFile(src / "data" / "a.txt", "alpha\n");
        WriteTextFile(src / "data" / "sub" / "b.txt", "beta\n");
        // Three whole copy blocks plus 17 bytes, so the copy ends in a partial block; the cases
        // expect 153617 bytes for this entry.
        WriteTextFile(src / "data" / "sub" / "deeper" / "c.bin", Bytes(3 * kCopyBlockBytes + 17, 9));
    }

    std::string Src(const std::string& rest) const { return src.string() + "/" + rest; }
    std::string Archive() const { return (zip / "x.zip").string(); }

    TempHome home;
    TempDir dir;
    FileLayerReset reset;
    fs::path src;
    fs::path zip;
};

TEST_F(LocalZipSourceTest, WhatTheArchiveHolds)
{
    MakeData();
    WriteTextFile(src / "data" / "x.tmp", "excluded");
    fs::create_directories(src / "empty");
    // Maps entry names to the source files they must match. b.txt appears under two names because
    // an entry's name depends on the root: "sub/b.txt" below the folder, plain "b.txt" when the
    // file itself is the root.
    const std::map<std::string, fs::path> dataFiles = {{"a.txt", src / "data" / "a.txt"},
        {"sub/b.txt", src / "data" / "sub" / "b.txt"}, {"sub/deeper/c.bin", src / "data" / "sub" / "deeper" / "c.bin"},
        {"x.tmp", src / "data" / "x.tmp"}, {"b.txt", src / "data" / "sub" / "b.txt"}};
    // Excluding "tmp" leaves x.tmp out and counts it as skipped, which is why that case expects 3
    // processed and 1 skipped.
    const auto noTmp = [](CTansform& transform) { transform.GetFilter().SetExcludeText("tmp"); };
    struct Case {
        const char* name;
        CZemItem item;
        Lines entries; // as Python's zipfile lists them, contents compared with the sources
        int processed;
        int skipped;
    };
    // Entries follow the file tree, each folder's files and sub-folders in name order.
    const Case cases[] = {
        {"a folder tree: names relative to the folder, \"/\" between pieces",
            CompressItem(CTansPoint::kFolder, Src("data/"), Archive()),
            {"entry a.txt size=6 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
                "entry sub/b.txt size=5 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
                "entry sub/deeper/c.bin size=153617 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
                "entry x.tmp size=8 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes"},
            4, 0},
        {"a single file: its name alone", CompressItem(CTansPoint::kFile, Src("data/sub/b.txt"), Archive()),
            {"entry b.txt size=5 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes"}, 1, 0},
        {"an excluded extension is left out and counted",
            CompressItem(CTansPoint::kFolder, Src("data/"), Archive(), noTmp),
            {"entry a.txt size=6 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
                "entry sub/b.txt size=5 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
                "entry sub/deeper/c.bin size=153617 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes"},
            3, 1},
        {"an empty folder gives an empty archive", CompressItem(CTansPoint::kFolder, Src("empty/"), Archive()), {},
            0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counters are reset per case because processed and skipped are compared absolutely.
        RunState::ResetForRun();
        // An archive from an earlier run is replaced.
        WriteTextFile(zip / "x.zip", "the old archive");
        const PackOutcome outcome = PackAll(c.item);
        EXPECT_TRUE(outcome.opened);
        EXPECT_TRUE(outcome.written);
        // Every put answers TRUE here, including the put of the root folder.
        for (bool answer : outcome.answers)
            EXPECT_TRUE(answer);
        // Exactly one entry in the Zip folder: the new archive replaced the old file, and no
        // temporary file is left beside it.
        EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
        EXPECT_EQ(RunState::ProcessedCount, c.processed);
        EXPECT_EQ(RunState::SkippedCount, c.skipped);
        EXPECT_EQ(RunState::ErrorCount, 0);

        // Passing dataFiles lets the checker compare each entry's bytes with its source, giving
        // content=same.
        const CommandResult python = PythonZipCheck(zip / "x.zip", "", dataFiles);
        EXPECT_EQ(python.exitCode, 0) << python.output;
        EXPECT_EQ(LinesStartingWith(python.output, "entry "), c.entries) << python.output;
        const CommandResult tested = UnzipTest(zip / "x.zip");
        // For an empty archive unzip prints "zipfile is empty" instead of "No errors detected", so
        // only the message is checked.
        if (c.entries.empty()) {
            EXPECT_NE(tested.output.find("zipfile is empty"), std::string::npos) << tested.output;
        } else {
            EXPECT_EQ(tested.exitCode, 0) << tested.output;
            EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;
        }
    }
}

// Each entry is stamped with the time of packing and carries its file's permission bits.
TEST_F(LocalZipSourceTest, EntriesCarryThePackingTimeAndPermissions)
{
    MakeData();
    // Two files get distinct modes, 0600 and 0755, while c.bin keeps 0644, so each mode must
    // appear in the listing on its own.
    ASSERT_EQ(::chmod((src / "data" / "sub" / "b.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((src / "data" / "a.txt").c_str(), 0755), 0);
    const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive()));
    ASSERT_TRUE(outcome.written);
    const CommandResult info = ZipInfo(zip / "x.zip");
    // All three entries carry the pinned packing time.
    EXPECT_EQ(LinesStartingWith(info.output, "  file last modified on (UT extra field modtime): 2022 May 6 07:08:10 UTC")
                  .size(),
        3u)
        << info.output;
    EXPECT_NE(info.output.find("Unix file attributes (100755 octal):            -rwxr-xr-x"), std::string::npos);
    EXPECT_NE(info.output.find("Unix file attributes (100600 octal):            -rw-------"), std::string::npos);
}

TEST_F(LocalZipSourceTest, PasswordFromTheTransform)
{
    MakeData();
    const auto protect = [](CTansform& transform) {
        transform.SetBits(CTansform::kPasswordProtected);
        transform.SetZipPassword("Geheim 123");
    };
    // The protect lambda sets both the kPasswordProtected bit and the password; the second half
    // below sets only the password.
    const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive(), protect));
    ASSERT_TRUE(outcome.written);
    const CommandResult right = UnzipTest(zip / "x.zip", "Geheim 123");
    EXPECT_EQ(right.exitCode, 0) << right.output;
    // This password differs from the right one only by the case of its first letter, so the
    // failure shows the password is compared case-sensitively.
    const CommandResult wrong = UnzipTest(zip / "x.zip", "geheim 123");
    EXPECT_NE(wrong.exitCode, 0) << wrong.output;
    const CommandResult python = PythonZipCheck(zip / "x.zip", "Geheim 123", {{"a.txt", src / "data" / "a.txt"}});
    EXPECT_EQ(LinesStartingWith(python.output, "entry a.txt"),
        Lines{"entry a.txt size=6 crc=ok content=same encrypted=1 mode=100644 utf8=0 level1=yes"});
    // With the wrong password the checker refuses each of the three entries.
    EXPECT_EQ(LinesStartingWith(PythonZipCheck(zip / "x.zip", "geheim 123").output, "refused ").size(), 3u);

    // Without the bit the password is not used.
    RunState::ResetForRun();
    const auto passwordOnly = [](CTansform& transform) { transform.SetZipPassword("Geheim 123"); };
    // The archive is written and opens with no password at all.
    ASSERT_TRUE(PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive(), passwordOnly)).written);
    EXPECT_EQ(UnzipTest(zip / "x.zip").exitCode, 0);
}

// A protected archive is never made without the user's password: not with an empty one, and not
// when the stored one cannot be read back.
TEST_F(LocalZipSourceTest, NoArchiveWithoutTheUsersPassword)
{
    MakeData();
    struct Case {
        const char* name;
        std::function<void(CTansform&)> adjust;
        std::string record;
    };
    const Case cases[] = {
        {"a stored password that cannot be opened",
            [](CTansform& transform) {
                // An attribute value the transform cannot turn back into a password; the test
                // relies only on the read failing.
                transform.ReadAttribute("tf-zip-pwd", "QSB1:AAAAAAAA");
                transform.SetBits(CTansform::kPasswordProtected);
            },
            "record ERROR Sys ERROR: | Exception error:  The archive password cannot be read"},
        {"an empty password",
            [](CTansform& transform) {
                transform.SetBits(CTansform::kPasswordProtected);
                transform.SetZipPassword("");
            },
            "record ERROR Sys ERROR: | Exception error:  Cannot protect the archive " + Archive()
                + " with a password: Empty passphrase is unacceptable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::ResetForRun();
        WriteTextFile(zip / "x.zip", "the old archive");
        CBusRecorder bus;
        const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive(), c.adjust));
        // Enumeration succeeds and the failure comes at OpenDestination, before any put, so the
        // old archive is left untouched.
        EXPECT_TRUE(outcome.enumerated);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(bus.Only("record ERROR"), Lines{c.record});
        // Both refusals are reported as exceptions, and the run is ended.
        EXPECT_EQ(RunState::LastErrorCode, kErrException);
        EXPECT_FALSE(CanContinueRun());
        EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
        EXPECT_EQ(ReadTextFile(zip / "x.zip"), "the old archive");
    }
}

// Three files, the second of which cannot be opened for reading: it is left out with code 8, the
// other two are packed, and the answer of the last put is TRUE.
TEST_F(LocalZipSourceTest, UnreadableFileIsLeftOut)
{
    WriteTextFile(src / "data" / "1.txt", "one");
    WriteTextFile(src / "data" / "2.txt", "two");
    WriteTextFile(src / "data" / "3.txt", "three");
    const std::string second = Src("data/2.txt");
    // The hook makes opening for reading fail with EACCES for the second file only; every other
    // path gets 0 and opens normally.
    quillon::SetReadOpenFaultForTesting([&](const std::string& path) { return path == second ? EACCES : 0; });
    CBusRecorder bus;
    const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive()));
    ASSERT_TRUE(outcome.written);
    // The root folder is put first (and skipped), then the three files.
    EXPECT_EQ(outcome.answers, (std::vector<bool>{true, true, false, true}));
    // The record carries the system's text for EACCES after the path.
    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Read access error:  Fail to open file: " + second + " (Permission denied)"});
    EXPECT_EQ(RunState::ErrorCount, 1);
    // Only the two packed files are counted as processed; the failed one counts as an error
    // instead.
    EXPECT_EQ(RunState::ProcessedCount, 2);
    // No content map is passed, so the checker reports content=unread and checks only sizes and
    // CRCs.
    const CommandResult python = PythonZipCheck(zip / "x.zip", "");
    EXPECT_EQ(LinesStartingWith(python.output, "entry "),
        (Lines{"entry 1.txt size=3 crc=ok content=unread encrypted=0 mode=100644 utf8=0 level1=yes",
            "entry 3.txt size=5 crc=ok content=unread encrypted=0 mode=100644 utf8=0 level1=yes"}));
}

// A name that would unpack outside the folder it is unpacked into is refused with code 4 and left
// out; the run goes on.
TEST_F(LocalZipSourceTest, UnsafeEntryNameIsRefused)
{
    MakeData();
    CLocalZipSource to(CompressItem(CTansPoint::kFolder, Src("data/"), Archive()));
    ASSERT_TRUE(to.OpenDestination());
    const FileTree root = TreeAt(Src("data/"));
    // A node whose path climbs above the tree's root with "..", placed under that root to reach
    // the name check.
    CLocalFile escaping(AddNodeAt(*root, "x", Src("data/../../../etc/x.txt")));
    CBusRecorder bus;
    // This refusal is per file: the put answers FALSE, but CanContinueRun stays TRUE, unlike the
    // archive failures below.
    EXPECT_FALSE(to.PutFileIntoArchive(&escaping, false));
    EXPECT_EQ(bus.Only("record"),
        Lines{"record ERROR Sys ERROR: | Copy file error:  Unsafe file name: " + Src("data/../../../etc/x.txt")});
    EXPECT_TRUE(CanContinueRun());

    // A sound name of the same tree: named from the tree's root, the archive named beside it.
    CLocalFile kept(AddNodeAt(*root, "b", Src("data/sub/b.txt")));
    // CreateDataFile yields a CLocalZipFile for the node, whose entry name is taken relative to
    // the tree root.
    auto* entry = dynamic_cast<CLocalZipFile*>(to.CreateDataFile(&kept));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetEntryName(), "sub/b.txt");
    EXPECT_EQ(entry->GetName(), "sub/b.txt ==> " + Archive());
    EXPECT_EQ(entry->GetLocationText(), Archive());
    EXPECT_TRUE(entry->CheckDestination());
    // The entry passes the destination check but not the source check.
    EXPECT_FALSE(entry->CheckSource());
    // Closing after only refused or unpacked files still writes an archive in place of x.zip.
    to.Close();
    EXPECT_TRUE(to.IsArchiveWritten());
    EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
}

// The table of entry names: relative to the root's folder, "/" between pieces, never climbing.
TEST_F(LocalZipSourceTest, EntryNames)
{
    struct Case {
        const char* file;
        const char* root;
        const char* name; // empty: refused
    };
    // Cases: a file under a folder root, one nested a level deeper, a root that is the file itself
    // (the name is its last piece), a backslash share path turned into "/" pieces, a climbing
    // "..", and a folder path, which is refused.
    const Case cases[] = {
        {"/d/data/a.txt", "/d/data/", "a.txt"},
        {"/d/data/sub/b.txt", "/d/data/", "sub/b.txt"},
        {"/d/data/a.txt", "/d/data/a.txt", "a.txt"},
        {"\\\\srv\\disk\\data\\sub\\b.txt", "\\\\srv\\disk\\data\\", "sub/b.txt"},
        {"/d/data/../x.txt", "/d/data/", ""},
        {"/d/data/sub/", "/d/data/", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        // A refused name is compared as an empty string, matching the empty names in the table.
        const bool made = MakeEntryName(CFtpPath(c.file), CFtpPath(c.root), name);
        EXPECT_EQ(made ? name : std::string(), c.name) << c.file << " under " << c.root;
    }
}

// With log lines the copy into each entry is bracketed by the "Open media" records.
TEST_F(LocalZipSourceTest, LoggedPutWritesTheOpenRecords)
{
    WriteTextFile(src / "data" / "a.txt", "alpha\n");
    CBusRecorder bus;
    // Passing true as the logged flag makes each put write the "Open media" records.
    ASSERT_TRUE(PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive()), true).written);
    EXPECT_EQ(bus.Only("record"),
        (Lines{"record START Sys Open media | ", "record SOURCE Sys  | " + Src("data/a.txt"),
            "record DESTINATION Sys  | a.txt ==> " + Archive(), "record DONE Sys Open media | ",
            "record OK Sys + | file " + Src("data/a.txt")}));
    RunState::ResetForRun();
    // Clearing the recorded lines lets the unlogged pass be checked on its own.
    bus.lines.clear();
    ASSERT_TRUE(PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive())).written);
    EXPECT_EQ(bus.Only("record"), Lines{"record OK Sys + | file " + Src("data/a.txt")});
}

// A write that fails in the middle of an entry, or while the archive is finished: code 7 once,
// the run stops, the archive of the last run stays as it was and no temporary file is left. The
// entries are written behind the reading: a failed write of a small archive is seen at its close.
TEST_F(LocalZipSourceTest, ArchiveFailuresStopTheRunAndKeepTheOldArchive)
{
    // a.bin is large enough that both the write offset of 100000 and the size limit of 150000 fall
    // inside its entry; b.txt stays tiny.
    WriteTextFile(src / "data" / "a.bin", Bytes(400000, 5));
    WriteTextFile(src / "data" / "b.txt", "b");
    struct Case {
        const char* name;
        std::function<void()> arm;
        std::string record;
        int processed;
    };
    // Kept outside the cases so the second case's lambda can engage it through emplace; reset
    // below drops it after packing.
    std::optional<FileSizeLimit> limit;
    const Case cases[] = {
        {"a full disk in the middle of an entry",
            [] {
                quillon::SetWriteFaultForTesting([](uint64_t offset, size_t) { return offset >= 100000 ? ENOSPC : 0; });
            },
            "record ERROR Sys ERROR: | Exception error:  Cannot write a.bin into the archive " + Archive()
                + ": No space left on device",
            2},
        {"a file size limit in the middle of an entry", [&] { limit.emplace(150000); },
            "record ERROR Sys ERROR: | Exception error:  Cannot write a.bin into the archive " + Archive()
                + ": File too large",
            2},
        {"the finished archive cannot take its place",
            [] {
                quillon::SetBeforeRenameHookForTesting([](const std::string&, const std::string&) { return false; });
            },
            "record ERROR Sys ERROR: | Exception error:  Cannot finish the archive " + Archive()
                + ": Input/output error",
            2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::ResetForRun();
        WriteTextFile(zip / "x.zip", "the old archive");
        c.arm();
        CBusRecorder bus;
        const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), Archive()));
        // The hooks and the limit are cleared right after packing, before the checks, so the next
        // case starts without the previous injected failure.
        limit.reset();
        quillon::SetWriteFaultForTesting(nullptr);
        quillon::SetBeforeRenameHookForTesting(nullptr);
        EXPECT_TRUE(outcome.opened);
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(bus.Only("record ERROR"), Lines{c.record});
        EXPECT_EQ(RunState::ErrorCount, 1);
        EXPECT_EQ(RunState::LastErrorCode, kErrException);
        EXPECT_FALSE(CanContinueRun());
        // Both files count as processed in every case, even though the archive itself then fails.
        EXPECT_EQ(RunState::ProcessedCount, c.processed);
        EXPECT_EQ(FolderEntries(zip), Lines{"x.zip"});
        // The old archive's text is unchanged: a failed archive never replaces it.
        EXPECT_EQ(ReadTextFile(zip / "x.zip"), "the old archive");
    }
}

TEST_F(LocalZipSourceTest, ArchiveThatCannotBeCreated)
{
    MakeData();
    CBusRecorder bus;
    // The parent folder does not exist; the check at the end shows that opening the archive does
    // not create it.
    const std::string missing = (dir.Path() / "no folder" / "x.zip").string();
    const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, Src("data/"), missing));
    EXPECT_FALSE(outcome.opened);
    EXPECT_EQ(bus.Only("record ERROR"),
        Lines{"record ERROR Sys ERROR: | Exception error:  Cannot create the archive " + missing
            + ": No such file or directory"});
    EXPECT_FALSE(CanContinueRun());
    EXPECT_FALSE(fs::exists(dir.Path() / "no folder"));
}

// A file past 4 GiB (sparse, so it takes no disk space) packs through the block copy and tests
// clean, with or without a password; only that entry carries 64-bit sizes. Each case is a test of
// its own: reading the entry back takes a while.
class LargeEntryTest : public LocalZipSourceTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LargeEntryTest, EntryLargerThanFourGiB)
{
    const std::string password = GetParam();
    // Four GiB plus 4096 is 4294971392 bytes, the uncompressed size zipinfo must report; it
    // exceeds 32 bits, so the entry needs 64-bit sizes.
    const uint64_t size = (uint64_t{4} << 30) + 4096;
    // On tmpfs the holes read as the shared zero page; a disk file system would first fill the
    // page cache with 4 GiB of zeros, which takes longer than the packing.
    char shared[] = "/dev/shm/quillon-sparse-XXXXXX";
    // When /dev/shm cannot be used, mkdtemp fails and the file is made under src/big instead.
    const bool onTmpfs = ::mkdtemp(shared) != nullptr;
    const fs::path folder = onTmpfs ? fs::path(shared) : src / "big";
    // The custom deleter removes the folder when the test ends, including after a failed ASSERT
    // returns early.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removeFolder(
        &folder, [](const fs::path* path) { fs::remove_all(*path); });
    const fs::path sparse = folder / "sparse.bin";
    fs::create_directories(folder);
    {
        quillon::CUniqueFd fd(::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.IsOpen());
        // Setting the length to size minus 4 leaves a hole, and the 4-byte write at the end brings
        // the length to exactly size, so almost no blocks are allocated.
        ASSERT_EQ(::ftruncate(fd.Get(), static_cast<off_t>(size - 4)), 0);
        ASSERT_EQ(::pwrite(fd.Get(), "tail", 4, static_cast<off_t>(size - 4)), 4);
    }
    WriteTextFile(folder / "small.txt", "small");
    const PackOutcome outcome = PackAll(CompressItem(CTansPoint::kFolder, folder.string() + "/", Archive(),
        [&password](CTansform& transform) {
            // An empty parameter means the plain run: no bit and no password are set.
            if (!password.empty()) {
                transform.SetBits(CTansform::kPasswordProtected);
                transform.SetZipPassword(password);
            }
        }));
    ASSERT_TRUE(outcome.written);
    EXPECT_EQ(RunState::ErrorCount, 0);
    const CommandResult tested = UnzipTest(zip / "x.zip", password);
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("testing: sparse.bin"), std::string::npos) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;
    const CommandResult info = ZipInfo(zip / "x.zip");
    EXPECT_NE(info.output.find("  uncompressed size:                              4294971392 bytes"), std::string::npos)
        << info.output;
    // zipinfo's part for each entry: 64-bit sizes for the large one only.
    std::map<std::string, bool> sixtyFour;
    const std::string mark = "Central directory entry #";
    // Splits zipinfo's output at each "Central directory entry #" mark; each part runs up to the
    // next mark, or to the end for the last entry.
    for (size_t at = info.output.find(mark); at != std::string::npos;) {
        const size_t next = info.output.find(mark, at + 1);
        const std::string part = info.output.substr(at, next == std::string::npos ? std::string::npos : next - at);
        // A part that does not mention sparse.bin is taken to be small.txt, the only other entry.
        const std::string name = part.find("sparse.bin") != std::string::npos ? "sparse.bin" : "small.txt";
        sixtyFour[name] = part.find("PKWARE 64-bit sizes") != std::string::npos;
        at = next;
    }
    // Only the large entry carries 64-bit sizes; small.txt keeps the ordinary fields.
    EXPECT_EQ(sixtyFour, (std::map<std::string, bool>{{"small.txt", false}, {"sparse.bin", true}})) << info.output;
}

// Two instances, named Plain and Encrypted after their parameter; the empty string is the run
// without a password.
INSTANTIATE_TEST_SUITE_P(Passwords, LargeEntryTest, ::testing::Values("", "Gross 4 GiB"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param).empty() ? "Plain" : "Encrypted"; });

} // namespace
