#include "platform/files/FileCopy.h"
#include "platform/versions/ReplacementFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillon;

namespace {

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The version this process is writing for a target in the folder: the temporary file beside the
// target, or, for one that has no name yet, the writer's descriptor of it (/proc/self/fd/N, which
// the system shows as "<folder>/#<inode> (deleted)"). An empty path when there is none.
fs::path TemporaryIn(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            return entry.path();
    }
    const std::string unnamed = (folder / "#").string();
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string to = fs::read_symlink(entry.path(), error).string();
        if (!error && to.rfind(unnamed, 0) == 0 && to.size() > 10 && to.compare(to.size() - 10, 10, " (deleted)") == 0)
            return entry.path();
    }
    return {};
}

struct stat Stat(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Copies go through the kernel unless a test switches it off; put it back for the next test.
struct KernelCopy {
    explicit KernelCopy(bool enabled) { SetKernelCopyForTesting(enabled); }
    ~KernelCopy() { SetKernelCopyForTesting(true); }
};

} // namespace

TEST(FileCopyTest, BytesPermissionBitsAndLastWriteTimeArrive)
{
    struct Case {
        const char* name;
        bool kernel;
        size_t size;
        bool targetExists;
    };
    const Case cases[] = {
        {"empty, new target", true, 0, false},
        {"one byte over an old file", true, 1, true},
        {"several chunks in the kernel", true, 2 * kCopyChunkBytes + 333, true},
        {"several chunks through the buffer", false, 2 * kCopyChunkBytes + 333, false},
        {"empty through the buffer over an old file", false, 0, true},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        TempDir dir;
        KernelCopy kernel(c.kernel);
        const fs::path source = dir.Path() / "source.bin";
        const fs::path target = dir.Path() / "target.bin";
        const std::string bytes = RandomBytes(c.size, seed++);
        WriteTextFile(source, bytes);
        ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
        const timespec times[2] = {{1500000000, 111}, {1600000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
        if (c.targetExists)
            WriteTextFile(target, RandomBytes(c.size + 5000, 99));

        std::string reason;
        ASSERT_TRUE(CopyRegularFile(source.string(), target.string(), reason)) << c.name << ": " << reason;
        EXPECT_EQ(ReadTextFile(target), bytes) << c.name;
        const struct stat info = Stat(target);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << c.name;
        EXPECT_EQ(info.st_mtim.tv_sec, 1600000000) << c.name;
        EXPECT_EQ(info.st_mtim.tv_nsec, 123456789) << c.name;
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"source.bin", "target.bin"})) << c.name;
    }
}

TEST(FileCopyTest, ReadOnlySourceAndALinkToAFile)
{
    TempDir dir;
    WriteTextFile(dir.Path() / "real.txt", "through the link");
    ASSERT_EQ(::chmod((dir.Path() / "real.txt").c_str(), 0444), 0);
    fs::create_symlink("real.txt", dir.Path() / "link.txt");
    std::string reason;
    ASSERT_TRUE(CopyRegularFile((dir.Path() / "link.txt").string(), (dir.Path() / "copy.txt").string(), reason))
        << reason;
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "copy.txt"));
    EXPECT_EQ(ReadTextFile(dir.Path() / "copy.txt"), "through the link");
    EXPECT_EQ(Stat(dir.Path() / "copy.txt").st_mode & 07777, 0444u);
    // A read-only copy is replaced like any other file.
    WriteTextFile(dir.Path() / "second.txt", "second");
    ASSERT_TRUE(CopyRegularFile((dir.Path() / "second.txt").string(), (dir.Path() / "copy.txt").string(), reason))
        << reason;
    EXPECT_EQ(ReadTextFile(dir.Path() / "copy.txt"), "second");
}

TEST(FileCopyTest, RefusalsLeaveTheTargetAndNoTemporaryFile)
{
    TempDir dir;
    const fs::path src = dir.Path() / "src";
    const fs::path dst = dir.Path() / "dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    WriteTextFile(src / "a.txt", "new");
    WriteTextFile(dst / "a.txt", "old");
    WriteTextFile(dst / "plain", "a file where a folder should be");
    fs::create_directories(dst / "folder");
    ASSERT_EQ(::mkfifo((src / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (src / "sock").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        fs::path source;
        fs::path target;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO is not opened (it would wait for a writer)", src / "fifo", dst / "a.txt", kNotRegularFileReason},
        {"a socket (refused by the open itself)", src / "sock", dst / "a.txt", "No such device or address"},
        {"a device", "/dev/null", dst / "a.txt", kNotRegularFileReason},
        {"a folder", src, dst / "a.txt", "Is a directory"},
        {"a missing source", src / "missing.txt", dst / "a.txt", "No such file or directory"},
        {"a folder as target", src / "a.txt", dst / "folder", "Is a directory"},
        {"a file as the target's folder", src / "a.txt", dst / "plain" / "a.txt", "Not a directory"},
        {"a missing target folder", src / "a.txt", dst / "none" / "a.txt", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(CopyRegularFile(c.source.string(), c.target.string(), reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(ReadTextFile(dst / "a.txt"), "old") << c.name;
        EXPECT_EQ(FolderEntries(dst), (std::vector<std::string>{"a.txt", "folder", "plain"})) << c.name;
    }
    ::close(sock);
}

TEST(FileCopyTest, TemporaryNameFitsBesideALongName)
{
    TempDir dir;
    // 253 bytes; the cut at 200 falls inside a two-byte character.
    std::string name = std::string(199, 'n') + "\xC3\xA9" + std::string(50, 'x') + ".t";
    ASSERT_EQ(name.size(), 253u);
    WriteTextFile(dir.Path() / "s", "content");
    WriteTextFile(dir.Path() / name, "old");
    std::string temporary;
    SetBeforeRenameHookForTesting([&](const std::string&, const std::string& path) {
        temporary = path;
        return true;
    });
    std::string reason;
    EXPECT_TRUE(CopyRegularFile((dir.Path() / "s").string(), (dir.Path() / name).string(), reason)) << reason;
    SetBeforeRenameHookForTesting(nullptr);
    EXPECT_EQ(ReadTextFile(dir.Path() / name), "content");
    const std::string temporaryName = fs::path(temporary).filename().string();
    EXPECT_EQ(temporaryName.rfind("." + std::string(199, 'n') + ".tmp-", 0), 0u) << temporaryName;
    EXPECT_LE(temporaryName.size(), 255u);
}

TEST(FileCopyTest, AVersionNotCommittedIsRemoved)
{
    TempDir dir;
    const fs::path target = dir.Path() / "t.txt";
    WriteTextFile(target, "old");
    {
        CReplacementFile file;
        std::string reason;
        ASSERT_TRUE(file.Open(target.string(), reason)) << reason;
        EXPECT_TRUE(file.ReplacesExistingFile());
        ASSERT_TRUE(file.Write("new", 3, reason)) << reason;
        EXPECT_FALSE(TemporaryIn(dir.Path()).empty()) << "no version is written";
    }
    EXPECT_EQ(ReadTextFile(target), "old");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"t.txt"});

    // A new file gets the mode the umask leaves, and keeps the replaced file's bits otherwise.
    const mode_t umaskWas = ::umask(022);
    CReplacementFile fresh;
    std::string reason;
    ASSERT_TRUE(fresh.Open((dir.Path() / "n.txt").string(), reason)) << reason;
    ASSERT_TRUE(fresh.Write("x", 1, reason) && fresh.Commit(reason)) << reason;
    EXPECT_EQ(Stat(dir.Path() / "n.txt").st_mode & 07777, 0644u);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    CReplacementFile again;
    ASSERT_TRUE(again.Open(target.string(), reason)) << reason;
    ASSERT_TRUE(again.Write("y", 1, reason) && again.Commit(reason)) << reason;
    EXPECT_EQ(Stat(target).st_mode & 07777, 0600u);
    ::umask(umaskWas);
}

// A copy told its target is new copies like any other; should a file of that name appear while it
// runs, the copy fails and leaves that file alone (and no temporary file), a folder as well.
TEST(FileCopyTest, ACopyToANewTargetNeverReplaces)
{
    // Both ways a new file is made: by full paths, and by names in the folder held open.
    for (const bool held : {false, true}) {
        TempDir dir;
        const CUniqueFd folder(held ? ::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
        ASSERT_EQ(folder.IsOpen(), held);
        WriteTextFile(dir.Path() / "s", "content");
        ASSERT_EQ(::chmod((dir.Path() / "s").c_str(), 0600), 0);
        std::string reason;
        ASSERT_TRUE(CopyRegularFile((dir.Path() / "s").string(), (dir.Path() / "new").string(), reason, true,
            folder.Get()))
            << reason;
        EXPECT_EQ(ReadTextFile(dir.Path() / "new"), "content");
        EXPECT_EQ(Stat(dir.Path() / "new").st_mode & 07777, 0600u);

        struct Case {
            const char* name;
            std::function<void(const fs::path&)> appear;
            std::string reason;
        };
        const Case cases[] = {
            {"a file", [](const fs::path& p) { WriteTextFile(p, "someone else's"); }, "File exists"},
            {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "File exists"},
        };
        for (const Case& c : cases) {
            const fs::path target = dir.Path() / (std::string("t-") + c.name);
            std::string temporary;
            SetBeforeRenameHookForTesting([&](const std::string&, const std::string& path) {
                // A version without a name is given as its descriptor, which shows where it is.
                temporary = path.rfind("/proc/self/fd/", 0) == 0 ? fs::read_symlink(path).string() : path;
                c.appear(target);
                return true;
            });
            EXPECT_FALSE(CopyRegularFile((dir.Path() / "s").string(), target.string(), reason, true, folder.Get()))
                << c.name;
            SetBeforeRenameHookForTesting(nullptr);
            EXPECT_EQ(fs::path(temporary).parent_path(), dir.Path()) << c.name;
            EXPECT_EQ(reason, c.reason) << c.name;
            if (fs::is_regular_file(target))
                EXPECT_EQ(ReadTextFile(target), "someone else's") << c.name;
            else
                EXPECT_EQ(FolderEntries(target), std::vector<std::string>{"inside"}) << c.name;
        }
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"new", "s", "t-a file", "t-a folder"}))
            << held;
    }
}

// A file a listing saw as a regular file is opened once and copied from that open; whatever it has
// become since is left to the usual way in, without a wait on a FIFO.
TEST(FileCopyTest, APlainFileIsOpenedOnceAndCopiedFromThere)
{
    TempDir dir;
    const fs::path file = dir.Path() / ".hidden.bin";
    const std::string bytes = RandomBytes(70000, 5);
    WriteTextFile(file, bytes);
    ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
    const timespec times[2] = {{1500000000, 0}, {1600000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    OpenedFile opened;
    FileInfo info;
    ASSERT_TRUE(OpenPlainFile(file.string(), ".hidden.bin", opened, info));
    EXPECT_TRUE(opened.fd.IsOpen());
    EXPECT_EQ(info.GetSize(), bytes.size());
    EXPECT_TRUE(info.attributes & kAttrHidden);
    EXPECT_EQ(UnixTimeFromFileTime(info.lastWriteTime), 1600000000);
    std::string reason;
    ASSERT_TRUE(CopyOpenedFile(opened, (dir.Path() / "copy").string(), reason, true)) << reason;
    EXPECT_FALSE(opened.fd.IsOpen());
    EXPECT_EQ(ReadTextFile(dir.Path() / "copy"), bytes);
    EXPECT_EQ(Stat(dir.Path() / "copy").st_mode & 07777, 0604u);
    EXPECT_EQ(Stat(dir.Path() / "copy").st_mtim.tv_nsec, 987654321);
    // What was taken cannot be copied twice.
    EXPECT_FALSE(CopyOpenedFile(opened, (dir.Path() / "again").string(), reason, true));
    EXPECT_FALSE(fs::exists(dir.Path() / "again"));

    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink(".hidden.bin", dir.Path() / "link");
    fs::create_directories(dir.Path() / "folder");
    // The same whether the name is looked up from the path or in the folder held open.
    const CUniqueFd folder(::open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.IsOpen());
    for (const int folderFd : {-1, folder.Get()}) {
        for (const char* name : {"fifo", "link", "folder", "missing"}) {
            info.SetSize(1);
            EXPECT_FALSE(OpenPlainFile((dir.Path() / name).string(), name, opened, info, folderFd)) << name;
            EXPECT_FALSE(opened.fd.IsOpen()) << name;
            EXPECT_EQ(info.GetSize(), 0u) << name;
        }
    }
    ASSERT_TRUE(OpenPlainFile("any path of it", ".hidden.bin", opened, info, folder.Get()));
    EXPECT_EQ(info.GetSize(), bytes.size());
    EXPECT_EQ(opened.mode & 07777, 0604u);
    opened.fd.Close();
    // A refusal the tests install is met where it is reported, not here.
    SetReadOpenFaultForTesting([](const std::string&) { return EACCES; });
    EXPECT_FALSE(OpenPlainFile(file.string(), ".hidden.bin", opened, info));
    SetReadOpenFaultForTesting(nullptr);
}

namespace {

// A sparse file: the given bytes at the given offsets, holes everywhere else, size bytes long.
void MakeSparseFile(const fs::path& path, uint64_t size, const std::vector<std::pair<uint64_t, std::string>>& data)
{
    const CUniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640));
    ASSERT_TRUE(fd.IsOpen());
    ASSERT_EQ(::ftruncate(fd.Get(), off_t(size)), 0);
    for (const auto& [offset, bytes] : data)
        ASSERT_EQ(::pwrite(fd.Get(), bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
}

bool SameContents(const fs::path& a, const fs::path& b)
{
    const CUniqueFd first(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    const CUniqueFd second(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    std::string x(1 << 20, '\0');
    std::string y(1 << 20, '\0');
    for (;;) {
        const ssize_t gotX = ReadAll(first.Get(), x.data(), x.size());
        const ssize_t gotY = ReadAll(second.Get(), y.data(), y.size());
        if (gotX != gotY || gotX < 0 || std::memcmp(x.data(), y.data(), size_t(gotX)) != 0)
            return false;
        if (gotX == 0)
            return true;
    }
}

} // namespace

// A sparse file's copy keeps its holes, as cp does: the copy takes no more of the disk than the
// source, and reads back the same. Holes at the start, between the data and at the end, through
// the kernel and through the buffer, by path and from a file opened once.
TEST(FileCopyTest, HolesStayHoles)
{
    constexpr uint64_t kMiB = 1024 * 1024;
    struct Case {
        const char* name;
        uint64_t size;
        std::vector<std::pair<uint64_t, std::string>> data;
    };
    const Case cases[] = {
        {"1 GiB with 4 KiB of data", 1024 * kMiB, {{0, RandomBytes(4096, 1)}}},
        {"hole first, data in the middle and last", 48 * kMiB,
            {{5 * kMiB, RandomBytes(70000, 2)}, {48 * kMiB - 3000, RandomBytes(3000, 3)}}},
        {"only a hole", 16 * kMiB, {}},
    };
    for (const Case& c : cases) {
        for (const bool kernel : {true, false}) {
            for (const bool opened : {false, true}) {
                const std::string what = std::string(c.name) + (kernel ? ", kernel" : ", buffer")
                    + (opened ? ", opened" : ", by path");
                const KernelCopy copyMode(kernel);
                TempDir dir;
                const fs::path source = dir.Path() / "sparse.img";
                const fs::path target = dir.Path() / "copy.img";
                MakeSparseFile(source, c.size, c.data);
                std::string reason;
                if (opened) {
                    OpenedFile file;
                    FileInfo info;
                    ASSERT_TRUE(OpenPlainFile(source.string(), "sparse.img", file, info)) << what;
                    ASSERT_TRUE(CopyOpenedFile(file, target.string(), reason, true)) << what << ": " << reason;
                } else {
                    ASSERT_TRUE(CopyRegularFile(source.string(), target.string(), reason)) << what << ": " << reason;
                }
                const struct stat from = Stat(source);
                const struct stat to = Stat(target);
                EXPECT_EQ(uint64_t(to.st_size), c.size) << what;
                EXPECT_LE(to.st_blocks, from.st_blocks) << what;
                EXPECT_EQ(to.st_mode & 07777, 0640u) << what;
                EXPECT_TRUE(SameContents(source, target)) << what;
            }
        }
    }
}

// While a copy is written nobody else can open it: its temporary file has no group or other bits
// until the commit gives it the source's mode (for a copy) or a new file's (for a version written
// block by block, as a download or an archive is).
TEST(FileCopyTest, AVersionInTheWritingIsTheOwnersAlone)
{
    const mode_t umaskWas = ::umask(022);
    TempDir dir;
    const fs::path source = dir.Path() / "src" / "big.bin";
    WriteTextFile(source, RandomBytes(4 * kCopyChunkBytes + 100, 4));
    ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
    fs::create_directories(dir.Path() / "bk");
    const fs::path target = dir.Path() / "bk" / "big.bin";
    for (const bool kernel : {true, false}) {
        const KernelCopy copyMode(kernel);
        std::vector<mode_t> seen;
        SetWriteFaultForTesting([&](uint64_t offset, size_t) {
            if (offset > 0) {
                const fs::path temporary = TemporaryIn(target.parent_path());
                seen.push_back(temporary.empty() ? 07777 : Stat(temporary).st_mode & 07777);
            }
            return 0;
        });
        std::string reason;
        ASSERT_TRUE(CopyRegularFile(source.string(), target.string(), reason)) << reason;
        SetWriteFaultForTesting(nullptr);
        ASSERT_FALSE(seen.empty()) << kernel;
        for (const mode_t mode : seen)
            EXPECT_EQ(mode, 0600u) << kernel;
        EXPECT_EQ(Stat(target).st_mode & 07777, 0644u) << kernel;
    }

    // Written block by block, without a mode of its own: the umask's default at the commit.
    CReplacementFile download;
    std::string reason;
    const fs::path fetched = dir.Path() / "bk" / "fetched.bin";
    ASSERT_TRUE(download.Open(fetched.string(), reason)) << reason;
    const std::string block = RandomBytes(51200, 5);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(download.Write(block.data(), block.size(), reason)) << reason;
        EXPECT_EQ(Stat(TemporaryIn(fetched.parent_path())).st_mode & 07777, 0600u);
    }
    ASSERT_TRUE(download.Commit(reason)) << reason;
    EXPECT_EQ(Stat(fetched).st_mode & 07777, 0644u);
    ::umask(077);
    CReplacementFile secret;
    ASSERT_TRUE(secret.Open((dir.Path() / "bk" / "private.bin").string(), reason)) << reason;
    ASSERT_TRUE(secret.Write("x", 1, reason) && secret.Commit(reason)) << reason;
    EXPECT_EQ(Stat(dir.Path() / "bk" / "private.bin").st_mode & 07777, 0600u);
    ::umask(umaskWas);
}

// A copy given a cancel flag ends at the next piece once the flag is set, through the kernel or
// through the buffer, and its version can only be discarded.
TEST(FileCopyTest, ACancelledCopyEndsBetweenPieces)
{
    for (const bool kernel : {true, false}) {
        SCOPED_TRACE(kernel ? "kernel copy" : "buffer copy");
        const KernelCopy mode(kernel);
        TempDir dir;
        const fs::path source = dir.Path() / "source";
        WriteTextFile(source, RandomBytes(16 * kCopyChunkBytes, 3));
        const fs::path target = dir.Path() / "target";
        WriteTextFile(target, "old");
        std::atomic<bool> cancel{false};
        // The flag is set as the first piece is written.
        SetWriteFaultForTesting([&](uint64_t, size_t) {
            cancel.store(true);
            return 0;
        });
        CReplacementFile version;
        version.SetCancelFlag(&cancel);
        std::string reason;
        ASSERT_TRUE(version.Open(target.string(), reason)) << reason;
        const CUniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_FALSE(version.CopyFrom(in.Get(), reason, CReplacementFile::Holes::kNone));
        SetWriteFaultForTesting(nullptr);
        EXPECT_EQ(version.GetLastError(), ECANCELED);
        EXPECT_EQ(version.GetBytesWritten(), kCopyChunkBytes);
        EXPECT_FALSE(version.Commit(reason));
        EXPECT_EQ(ReadTextFile(target), "old");
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"source", "target"}));
    }
}

// A large replacement is flushed to the disk before it takes the target's place, which on a slow
// disk takes far longer than its copy. The flush goes in pieces, the watch told between them, so a
// stop asked for meanwhile keeps the old file; a small one is flushed as before, in one call.
TEST(FileCopyTest, AStopDuringTheFlushOfALargeReplacementKeepsTheOldFile)
{
    const struct {
        const char* name;
        size_t size;
        bool heard;
    } cases[] = {{"a large file", 48 * kCopyChunkBytes, true}, {"a small file", kCopyChunkBytes, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path source = dir.Path() / "source";
        const std::string bytes = RandomBytes(c.size, 6);
        WriteTextFile(source, bytes);
        const fs::path target = dir.Path() / "target";
        WriteTextFile(target, "old");
        // Goes on through the copy; once it is done, the user stops the run.
        struct StopAfterCopy : ICopyWatch {
            bool GoOn(uint64_t) override
            {
                calls += stopped ? 1 : 0;
                return !stopped;
            }
            bool stopped = false;
            int calls = 0;
        } watch;
        CReplacementFile version;
        version.SetWatch(&watch);
        std::string reason;
        ASSERT_TRUE(version.Open(target.string(), reason)) << reason;
        version.SetDurable(true);
        const CUniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(version.CopyFrom(in.Get(), reason, CReplacementFile::Holes::kNone, c.size)) << reason;
        watch.stopped = true;
        if (c.heard) {
            EXPECT_FALSE(version.Commit(reason));
            EXPECT_EQ(version.GetLastError(), ECANCELED);
            EXPECT_GE(watch.calls, 1);
            EXPECT_TRUE(ReadTextFile(target) == "old");
        } else {
            EXPECT_TRUE(version.Commit(reason)) << reason;
            EXPECT_EQ(watch.calls, 0);
            EXPECT_TRUE(ReadTextFile(target) == bytes);
        }
        EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"source", "target"}));
    }
}
