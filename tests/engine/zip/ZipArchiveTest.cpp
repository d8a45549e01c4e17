/*
 * Tests CZipArchive's writing path, where Create names the target, SetPassword may follow before
 * the first entry, each entry goes through OpenNewFile, WriteNewFile and CloseNewFile, and Close
 * puts the finished archive at the target. Results are checked by outside readers from ZipReaders
 * (Info-ZIP's test run, a Python zipfile check, zipinfo) and by listing the target's folder. Until
 * Close succeeds, the old file at the target stays as it was. Any failure, including an unsafe
 * entry name or a bad password, closes the archive and throws CZipException with the reason. A
 * killed run's leftover version is removed by the next Create in that folder.
 */
#include "engine/run/DataFile.h"
#include "engine/zip/ZipArchive.h"
#include "engine/zip/ZipException.h"
#include "engine/zip/ZipFileHeader.h"
#include "platform/versions/ReplacementFile.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <optional>

namespace {

using Lines = std::vector<std::string>;

// 2021-03-04 05:06:08 UTC: an even second, so the DOS time of the entry keeps it too.
constexpr time_t kPackTime = 1614834368;

// Defaults give a regular file with mode 0644 and the shared pack time, so the readers' mode and
// time lines are the same for every entry unless a test passes other values.
CZipFileHeader Header(const std::string& name, uint32_t mode = S_IFREG | 0644, time_t time = kPackTime)
{
    CZipFileHeader header;
    header.SetFileName(name);
    header.SetSystemAttr(mode);
    header.SetTime(time);
    return header;
}

// Writes the bytes into a new entry in blocks of the size the block copy uses.
void AddEntry(CZipArchive& zip, const CZipFileHeader& header, const std::string& bytes)
{
    // For the 103399-byte source in the first test, this makes two full writes and a last write of
    // 999 bytes, so kCopyBlockBytes works out to 51200. An empty string skips the loop entirely,
    // and the entry is just opened and closed.
    zip.OpenNewFile(header);
    for (size_t at = 0; at < bytes.size(); at += kCopyBlockBytes)
        zip.WriteNewFile(bytes.data() + at, std::min(kCopyBlockBytes, bytes.size() - at));
    zip.CloseNewFile();
}

// Each test gets a fresh TempDir. Sources go under "src" and the archive under "zip", so folder
// listings of "zip" never include the sources.
class ZipArchiveTest : public ::testing::Test {
protected:
    // Source files on disk, so that the readers can compare the entries with them.
    fs::path Source(const std::string& name, const std::string& bytes)
    {
        const fs::path path = dir.Path() / "src" / name;
        WriteTextFile(path, bytes);
        return path;
    }
    fs::path Target() const { return dir.Path() / "zip" / "x.zip"; }
    // Lists only the archive's folder, so any temporary file left beside x.zip shows up in the
    // comparisons.
    Lines ZipFolder() const { return FolderEntries(dir.Path() / "zip"); }

    // Only the "zip" folder is made ahead of time, giving Create an existing parent folder. The
    // missing-folder test uses a different path.
    void SetUp() override { fs::create_directories(dir.Path() / "zip"); }

    TempDir dir;
    FileLayerReset reset;
};

TEST_F(ZipArchiveTest, EntriesReadBackByEveryReader)
{
    // Two full blocks plus 999 bytes, so the last WriteNewFile call gets a partial block and the
    // entry size is 103399.
    const std::string big = Bytes(2 * kCopyBlockBytes + 999, 7);
    const fs::path a = Source("a.txt", "alpha\n");
    const fs::path b = Source("b.bin", big);
    const fs::path empty = Source("empty", "");
    const fs::path umlaut = Source("u.txt", "grüße\n");
    std::string text;
    // Two thousand near-identical lines make a text that deflate shrinks well.
    for (int line = 0; line < 2000; ++line)
        text += "line " + std::to_string(line) + " of a text that packs well\n";
    const fs::path c = Source("c.txt", text);

    CZipArchive zip;
    EXPECT_TRUE(zip.IsClosed());
    zip.Create(Target().string());
    EXPECT_FALSE(zip.IsClosed());
    AddEntry(zip, Header("a.txt"), ReadTextFile(a));
    AddEntry(zip, Header("sub/b.bin", S_IFREG | 0600), big);
    AddEntry(zip, Header("sub/deeper/empty"), "");
    AddEntry(zip, Header("sub/c.txt"), text);
    AddEntry(zip, Header("Grüße/ü.txt"), ReadTextFile(umlaut));
    zip.Close();
    EXPECT_TRUE(zip.IsClosed());
    // After Close the folder holds only the target, so the version written during the run has
    // taken the target's name.
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"}) << "no temporary file left";

    const CommandResult tested = UnzipTest(Target());
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

    const CommandResult python = PythonZipCheck(Target(), "",
        {{"a.txt", a}, {"sub/b.bin", b}, {"sub/deeper/empty", empty}, {"sub/c.txt", c},
            {"Grüße/ü.txt", umlaut}});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    // The mode of sub/b.bin comes from its header (0600). Only the name with characters outside
    // ASCII gets utf8=1. "grüße\n" is 8 bytes because ü and ß each take two bytes in UTF-8.
    EXPECT_EQ(LinesStartingWith(python.output, "entry "),
        (Lines{"entry a.txt size=6 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
            "entry sub/b.bin size=103399 crc=ok content=same encrypted=0 mode=100600 utf8=0 level1=yes",
            "entry sub/deeper/empty size=0 crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
            "entry sub/c.txt size=" + std::to_string(text.size()) + " crc=ok content=same encrypted=0 mode=100644 utf8=0 level1=yes",
            "entry Grüße/ü.txt size=8 crc=ok content=same encrypted=0 mode=100644 utf8=1 level1=yes"}))
        << "names outside ASCII are flagged as UTF-8";

    const CommandResult info = ZipInfo(Target());
    EXPECT_EQ(info.exitCode, 0) << info.output;
    // One "compression method" line per entry, so five lines for five entries, and each must say
    // deflated, including the empty entry.
    EXPECT_EQ(LinesStartingWith(info.output, "  compression method:").size(), 5u) << info.output;
    for (const std::string& line : LinesStartingWith(info.output, "  compression method:"))
        EXPECT_NE(line.find("deflated"), std::string::npos) << line;
    EXPECT_EQ(LinesStartingWith(info.output, "  file system or operating system of origin:      Unix").size(), 5u);
    EXPECT_NE(info.output.find("Unix file attributes (100600 octal):            -rw-------"), std::string::npos);
    EXPECT_NE(info.output.find("(UT extra field modtime): 2021 Mar 4 05:06:08 UTC"), std::string::npos)
        << info.output;
}

TEST_F(ZipArchiveTest, PasswordProtectsEveryEntry)
{
    const fs::path a = Source("a.txt", "alpha\n");
    const fs::path b = Source("b.bin", Bytes(70000, 3));
    CZipArchive zip;
    zip.Create(Target().string());
    // Called after Create and before any entry, which is the only point at which a password is
    // taken. The phrase contains a space and a character outside ASCII.
    zip.SetPassword("Sesam öffne");
    AddEntry(zip, Header("a.txt"), ReadTextFile(a));
    AddEntry(zip, Header("sub/b.bin"), ReadTextFile(b));
    zip.Close();

    const CommandResult right = UnzipTest(Target(), "Sesam öffne");
    EXPECT_EQ(right.exitCode, 0) << right.output;
    EXPECT_NE(right.output.find("No errors detected"), std::string::npos) << right.output;
    // A password that differs only in case must fail the unzip test, and so must giving no
    // password at all.
    const CommandResult wrong = UnzipTest(Target(), "sesam");
    EXPECT_NE(wrong.exitCode, 0) << wrong.output;
    EXPECT_EQ(wrong.output.find("No errors detected"), std::string::npos) << wrong.output;
    const CommandResult none = UnzipTest(Target());
    EXPECT_NE(none.exitCode, 0) << none.output;

    const CommandResult python = PythonZipCheck(Target(), "Sesam öffne", {{"a.txt", a}, {"sub/b.bin", b}});
    EXPECT_EQ(LinesStartingWith(python.output, "entry "),
        (Lines{"entry a.txt size=6 crc=ok content=same encrypted=1 mode=100644 utf8=0 level1=yes",
            "entry sub/b.bin size=70000 crc=ok content=same encrypted=1 mode=100644 utf8=0 level1=yes"}))
        << python.output;
    // With the wrong password, the Python check reads no entry and reports both entries as
    // refused.
    const CommandResult refused = PythonZipCheck(Target(), "sesam");
    EXPECT_EQ(LinesStartingWith(refused.output, "entry "), Lines{}) << refused.output;
    EXPECT_EQ(LinesStartingWith(refused.output, "refused ").size(), 2u) << refused.output;

    const CommandResult info = ZipInfo(Target());
    EXPECT_EQ(LinesStartingWith(info.output, "  file security status:                           encrypted").size(), 2u)
        << info.output;
}

// Zero entries still produce a valid archive with an end record. Info-ZIP reports it as empty with
// exit code 1, while Python opens it with no entries and an empty comment.
TEST_F(ZipArchiveTest, AnArchiveWithoutEntriesOpensEmpty)
{
    CZipArchive zip;
    zip.Create(Target().string());
    zip.Close();
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
    // Info-ZIP finds the end record and warns that there is nothing in it (its exit code 1).
    const CommandResult tested = UnzipTest(Target());
    EXPECT_EQ(tested.exitCode, 1) << tested.output;
    EXPECT_NE(tested.output.find("zipfile is empty"), std::string::npos) << tested.output;
    const CommandResult python = PythonZipCheck(Target(), "");
    EXPECT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(LinesStartingWith(python.output, "comment="), Lines{"comment=b'' entries=0"});
}

TEST_F(ZipArchiveTest, OldArchiveStaysUntilTheNewOneIsClosed)
{
    WriteTextFile(Target(), "the old archive");
    CZipArchive zip;
    zip.Create(Target().string());
    AddEntry(zip, Header("new.txt"), "new\n");
    // While entries are being written, the target still holds the old bytes.
    EXPECT_EQ(ReadTextFile(Target()), "the old archive");
    // Before Close, no named temporary file appears beside the target.
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"}) << "the new one is seen before it is complete";
    zip.Close();
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
    // No source paths are passed, so the check reports content=unread and compares only the CRC.
    const CommandResult python = PythonZipCheck(Target(), "");
    EXPECT_EQ(LinesStartingWith(python.output, "entry "),
        Lines{"entry new.txt size=4 crc=ok content=unread encrypted=0 mode=100644 utf8=0 level1=yes"});
}

// What a run killed as it put its archive in place left beside it goes when a new one is made
// there; a file of the user's named like a version stays, and so do a version some live run holds
// and files of other names. A link in the archive's place is replaced, never written through.
TEST_F(ZipArchiveTest, OnlyWhatAKilledRunLeftGoesAndALinkIsNotFollowed)
{
    // The child runs a whole archive build whose rename hook kills the child. This leaves behind a
    // finished version that never took the target's place.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        quillon::SetBeforeRenameHookForTesting([](const std::string&, const std::string&) {
            ::kill(::getpid(), SIGKILL);
            return false;
        });
        CZipArchive killed;
        killed.Create(Target().string());
        AddEntry(killed, Header("old.txt"), "old\n");
        killed.Close();
        // Reached only if the hook did not kill the child; the WIFSIGNALED check below catches
        // that case.
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the killed run ended on its own";
    ASSERT_EQ(ZipFolder().size(), 1u) << "the killed run left no version";
    // The leftover is named with the prefix ".x.zip.tmp-" beside the target.
    EXPECT_EQ(ZipFolder()[0].rfind(".x.zip.tmp-", 0), 0u) << ZipFolder()[0];

    // This name has the same prefix as a version, but the expected listing keeps it. Telling a
    // leftover apart therefore takes more than the name.
    const fs::path mine = dir.Path() / "zip" / ".x.zip.tmp-Ab3dE9";
    const fs::path thesis = dir.Path() / "zip" / ".thesis.tmp-draft2";
    const fs::path held = dir.Path() / "zip" / ".x.zip.tmp-Zz0000";
    const fs::path others = dir.Path() / "zip" / "x.zip.tmp-Ab3dE9";
    for (const fs::path& file : {mine, thesis, held, others})
        WriteTextFile(file, "a complete copy");
    // A whole-file write lock on an open file description (l_len zero covers the whole file) marks
    // "held" as in use by a live run. The lock stays until "holder" is closed after the new
    // archive is done.
    const int holder = ::open(held.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
    WriteTextFile(dir.Path() / "elsewhere.zip", "not ours");
    // The target is a symbolic link to a file outside the archive's folder. Close must replace the
    // link itself, leaving "elsewhere.zip" untouched.
    fs::create_symlink(dir.Path() / "elsewhere.zip", Target());

    CZipArchive zip;
    zip.Create(Target().string());
    AddEntry(zip, Header("new.txt"), "new\n");
    zip.Close();
    ::close(holder);
    // Of the files in the folder, only the killed run's leftover is gone: the held version, the
    // user's look-alike, the other prefix and the new x.zip remain.
    EXPECT_EQ(ZipFolder(), (Lines{".thesis.tmp-draft2", ".x.zip.tmp-Ab3dE9", ".x.zip.tmp-Zz0000", "x.zip", "x.zip.tmp-Ab3dE9"}));
    EXPECT_EQ(ReadTextFile(thesis), "a complete copy");
    EXPECT_EQ(ReadTextFile(mine), "a complete copy");
    EXPECT_FALSE(fs::is_symlink(Target()));
    EXPECT_EQ(ReadTextFile(dir.Path() / "elsewhere.zip"), "not ours");
    EXPECT_EQ(PythonZipCheck(Target(), "").exitCode, 0);
}

TEST_F(ZipArchiveTest, UnsafeNamesAreRefused)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // Backslashes and dots inside a name are allowed. Refused names are empty, absolute, have an
    // empty component or a trailing slash, or contain a ".." or "." component, and this holds with
    // a backslash too, as in "..\\x".
    const Case cases[] = {
        {"a.txt", true},
        {"sub/b.txt", true},
        {"a\\b.txt", true},
        {"..a/b..", true},
        {"", false},
        {"/sub/b.txt", false},
        {"sub//b.txt", false},
        {"sub/", false},
        {"../x", false},
        {"sub/../../x", false},
        {"..\\x", false},
        {"./x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << "'" << c.name << "'";

    WriteTextFile(Target(), "the old archive");
    CZipArchive zip;
    zip.Create(Target().string());
    // An unsafe name makes OpenNewFile throw and close the archive. The unfinished archive is
    // dropped and the old target stays.
    EXPECT_THROW(zip.OpenNewFile(Header("../evil")), CZipException);
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"}) << "the new archive is lost, the old one stays";
    EXPECT_EQ(ReadTextFile(Target()), "the old archive");
}

TEST_F(ZipArchiveTest, EmptyPasswordIsRefused)
{
    WriteTextFile(Target(), "the old archive");
    CZipArchive zip;
    zip.Create(Target().string());
    try {
        // An empty password throws, and the message says "Empty passphrase". The archive is closed
        // just as for other failures.
        zip.SetPassword("");
        ADD_FAILURE() << "an empty password was taken";
    } catch (const CZipException& error) {
        EXPECT_NE(std::string(error.what()).find("Empty passphrase"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
    EXPECT_EQ(ReadTextFile(Target()), "the old archive");
}

TEST_F(ZipArchiveTest, PasswordAfterTheFirstEntryIsRefused)
{
    CZipArchive zip;
    zip.Create(Target().string());
    AddEntry(zip, Header("a.txt"), "plain");
    // Once an entry is written, a password is refused. The refusal drops the new archive, and
    // since no old file existed, the folder ends up empty.
    EXPECT_THROW(zip.SetPassword("late"), CZipException);
    EXPECT_EQ(ZipFolder(), Lines{});
}

TEST_F(ZipArchiveTest, ArchiveInAMissingFolderIsNotCreated)
{
    CZipArchive zip;
    try {
        // Create does not make missing parent folders. The message names the full path and the
        // system's error text.
        zip.Create((dir.Path() / "nowhere" / "x.zip").string());
        ADD_FAILURE() << "created in a missing folder";
    } catch (const CZipException& error) {
        EXPECT_EQ(std::string(error.what()),
            "Cannot create the archive " + (dir.Path() / "nowhere" / "x.zip").string()
                + ": No such file or directory");
    }
    EXPECT_TRUE(zip.IsClosed());
    EXPECT_FALSE(fs::exists(dir.Path() / "nowhere"));
}

// A failure anywhere loses the new archive: the old one stays at the target as it was, no
// temporary file is left, the archive is closed, and the reason is in the exception. Entries are
// written behind the reading, so a failed write may surface only when the archive is closed.
TEST_F(ZipArchiveTest, WriteFailuresKeepTheOldArchive)
{
    // Random, so deflate cannot shrink it, and large enough to stream through the packer.
    const std::string bytes = Bytes(3 << 20, 11);
    struct Case {
        const char* name;
        // Sets the fault up; `closing` turns true just before the archive is closed (the packer's
        // writer thread reads it).
        std::function<void(const std::atomic<bool>& closing)> arm;
        // Where the exception comes from.
        bool atClose;
        const char* reason;
    };
    // Only the file-size-limit case sets this, and it is reset after every case, so the limit
    // applies only to that case's writes.
    std::optional<FileSizeLimit> limit;
    const Case cases[] = {
        {"full disk in the middle of an entry",
            [](const std::atomic<bool>&) {
                // Writes at offsets from 200000 on fail, so the failure hits partway through the
                // 3145728-byte entry.
                quillon::SetWriteFaultForTesting([](uint64_t offset, size_t) { return offset >= 200000 ? ENOSPC : 0; });
            },
            false, "No space left on device"},
        {"file size limit in the middle of an entry", [&](const std::atomic<bool>&) { limit.emplace(300000); }, false,
            "File too large"},
        {"full disk at the first byte",
            [](const std::atomic<bool>&) { quillon::SetWriteFaultForTesting([](uint64_t, size_t) { return ENOSPC; }); }, false,
            "No space left on device"},
        {"full disk while the archive is closed",
            [](const std::atomic<bool>& closing) {
                // "closing" is captured by reference, so writes fail only after the loop sets it
                // just before Close. The failure is then seen at Close.
                quillon::SetWriteFaultForTesting([&closing](uint64_t, size_t) { return closing ? ENOSPC : 0; });
            },
            true, "No space left on device"},
        {"the finished archive cannot take the target's place",
            [](const std::atomic<bool>&) {
                // The hook refuses the rename, so the finished version never takes the target's
                // place. This is reported as an input/output error.
                quillon::SetBeforeRenameHookForTesting([](const std::string&, const std::string&) { return false; });
            },
            true, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTextFile(Target(), "the old archive");
        // A fresh flag for each case, so one case's armed fault never sees the previous case's
        // true value.
        std::atomic<bool> closing = false;
        c.arm(closing);
        CZipArchive zip;
        std::string message;
        try {
            zip.Create(Target().string());
            zip.OpenNewFile(Header("a.bin"));
            for (size_t at = 0; at < bytes.size(); at += kCopyBlockBytes)
                zip.WriteNewFile(bytes.data() + at, std::min(kCopyBlockBytes, bytes.size() - at));
            zip.CloseNewFile();
            // Set only after every entry is written, so a fault tied to it can only fire while the
            // archive is closed.
            closing = true;
            zip.Close();
            ADD_FAILURE() << "no failure seen";
        } catch (const CZipException& error) {
            message = error.what();
        }
        // Faults are cleared before the checks, so the checks and the next case's WriteTextFile
        // run without them.
        limit.reset();
        quillon::SetWriteFaultForTesting(nullptr);
        quillon::SetBeforeRenameHookForTesting(nullptr);
        if (c.atClose) {
            // Cases that fail at Close must have reached Close, which proves the entry writes went
            // through.
            EXPECT_TRUE(closing) << message;
        }
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(Target().string()), std::string::npos) << message;
        if (!c.atClose) {
            // Failures before Close name the entry being written as well as the target.
            EXPECT_NE(message.find("Cannot write a.bin into the archive"), std::string::npos) << message;
        }
        EXPECT_TRUE(zip.IsClosed());
        EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
        EXPECT_EQ(ReadTextFile(Target()), "the old archive");
        // A closed archive takes no more entries.
        EXPECT_THROW(zip.OpenNewFile(Header("b.bin")), CZipException);
        EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
    }
}

TEST_F(ZipArchiveTest, DestroyedBeforeCloseKeepsTheOldArchive)
{
    // Covers destruction after a closed entry and destruction while an entry is still open and
    // partly written.
    for (const bool entryOpen : {false, true}) {
        WriteTextFile(Target(), "the old archive");
        {
            CZipArchive zip;
            zip.Create(Target().string());
            AddEntry(zip, Header("a.txt"), "alpha");
            if (entryOpen) {
                zip.OpenNewFile(Header("b.txt"));
                zip.WriteNewFile("beta", 4);
            }
        }
        // Without Close, destroying the object leaves only the old target, with no temporary file.
        EXPECT_EQ(ZipFolder(), Lines{"x.zip"}) << entryOpen;
        EXPECT_EQ(ReadTextFile(Target()), "the old archive");
    }
}

TEST_F(ZipArchiveTest, ClosedArchiveStaysWhenTheObjectGoes)
{
    {
        CZipArchive zip;
        zip.Create(Target().string());
        AddEntry(zip, Header("a.txt"), "alpha");
        zip.Close();
        // A second Close on a closed archive neither throws nor changes the finished file, and
        // destroying the object afterwards keeps it.
        zip.Close();
    }
    EXPECT_EQ(ZipFolder(), Lines{"x.zip"});
}

} // namespace
