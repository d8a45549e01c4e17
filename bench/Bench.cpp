// The engine's transfers side by side with the tools a user would pick instead, on the same data in
// the same run. Each scenario alternates our run and the peer's for several rounds and keeps the
// medians; only their ratio means anything on a shared machine. Our side runs in a forked child so
// that the peak resident size wait4 reports belongs to that scenario alone.
//
//   parvelle-bench [--quick] [--rounds N] [--dir FOLDER] [--only TEXT]...

#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "engine/run/Mover.h"
#include "engine/run/RunState.h"
#include "model/app/FtpLoginInfo.h"
#include "platform/FileSizeLimit.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void WriteFile(const fs::path& path, size_t bytes, std::mt19937_64& random)
{
    std::vector<unsigned char> data(std::min<size_t>(bytes, 1 << 20));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    size_t left = bytes;
    while (left > 0) {
        const size_t chunk = std::min(left, data.size());
        for (size_t i = 0; i < chunk; i += 8) {
            const uint64_t word = random();
            std::memcpy(data.data() + i, &word, std::min<size_t>(8, chunk - i));
        }
        const ssize_t written = ::write(fd, data.data(), chunk);
        if (written != static_cast<ssize_t>(chunk)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
        left -= chunk;
    }
    if (::close(fd) != 0)
        throw std::runtime_error("cannot close " + path.string());
}

// files spread evenly over folders f0..f<folders-1> under root.
void MakeTree(const fs::path& root, int files, int folders, size_t bytes)
{
    std::mt19937_64 random(static_cast<uint64_t>(files) * 31 + bytes);
    for (int f = 0; f < folders; ++f)
        fs::create_directories(root / ("f" + std::to_string(f)));
    for (int i = 0; i < files; ++i)
        WriteFile(root / ("f" + std::to_string(i % folders)) / ("file" + std::to_string(i) + ".dat"), bytes, random);
}

// Files of about the given size over ten folders, every other one text (words drawn from a small
// vocabulary, as compressible as prose) and the rest random bytes.
void MakeMixedTree(const fs::path& root, int files, size_t bytes)
{
    static const char* const kWords[] = {"backup", "the", "file", "of", "a", "folder", "is", "copied", "to",
        "archive", "and", "every", "night", "server", "share", "with", "password", "log", "job", "run"};
    std::mt19937_64 random(static_cast<uint64_t>(files) * 17 + bytes);
    for (int f = 0; f < 10; ++f)
        fs::create_directories(root / ("d" + std::to_string(f)));
    for (int i = 0; i < files; ++i) {
        const fs::path path = root / ("d" + std::to_string(i % 10));
        if (i % 2) {
            WriteFile(path / ("data" + std::to_string(i) + ".bin"), bytes, random);
            continue;
        }
        std::string text;
        text.reserve(bytes + 16);
        while (text.size() < bytes) {
            text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
            text += random() % 12 ? ' ' : '\n';
        }
        text.resize(bytes);
        const fs::path name = path / ("text" + std::to_string(i) + ".txt");
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            throw std::runtime_error("cannot create " + name.string() + ": " + std::strerror(errno));
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (::close(fd) != 0 || !written)
            throw std::runtime_error("cannot write " + name.string());
    }
}

// Reads every file under the path once, so both sides start from the same page cache.
void Warm(const fs::path& path)
{
    std::vector<char> buffer(1 << 20);
    const auto read = [&](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    };
    if (fs::is_regular_file(path)) {
        read(path);
        return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file())
            read(entry.path());
}

// The number of regular files under the path and their total size.
std::pair<long, uintmax_t> Count(const fs::path& path)
{
    if (fs::is_regular_file(path))
        return {1, fs::file_size(path)};
    long files = 0;
    uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) {
            ++files;
            bytes += entry.file_size();
        }
    return {files, bytes};
}

// The processor time (user and system) a finished child used, from its rusage.
double CpuSeconds(const rusage& usage)
{
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct OurRound {
    double seconds = 0;
    double cpuSeconds = 0; // the child's own, set-up included
    long baseKiB = 0; // peak resident size of the child before the run
    long peakKiB = 0; // peak resident size of the child at its end
};

// A manual run of one operation, as a job's run would make it, in a child process.
OurRound RunOurs(const CTansPoint& from, const CTansPoint& to, const std::function<void(CTansform&)>& adjust)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipeFds[0]);
        CTansform transform;
        transform.SetDefaults();
        if (adjust)
            adjust(transform);
        CZemItems items;
        items.AddTail(new CZemItem(from, transform, to));
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        double result[3] = {0, static_cast<double>(usage.ru_maxrss), 0};
        const auto start = Clock::now();
        {
            CMover mover(items);
            mover.RunItems();
        }
        result[0] = Since(start);
        result[2] = RunState::ErrorCount;
        const bool sent = ::write(pipeFds[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    double result[3] = {};
    const ssize_t got = ::read(pipeFds[0], result, sizeof result);
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || got != static_cast<ssize_t>(sizeof result))
        throw std::runtime_error("our run did not finish");
    if (result[2] != 0)
        throw std::runtime_error("our run reported " + std::to_string(static_cast<int>(result[2])) + " errors");
    return {result[0], CpuSeconds(usage), static_cast<long>(result[1]), usage.ru_maxrss};
}

// Runs the command to its end; its standard output goes to outputFd when one is given. FALSE when
// it fails. cpuSeconds, when given, gets the processor time it used.
bool Spawn(const std::vector<std::string>& command, int outputFd = -1, double* cpuSeconds = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        throw std::runtime_error("posix_spawn_file_actions_init failed");
    if (outputFd >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + command[0]);
    int status = 0;
    rusage usage {};
    const bool ended = ::wait4(child, &status, 0, &usage) == child;
    if (cpuSeconds)
        *cpuSeconds = CpuSeconds(usage);
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The wall-clock and processor seconds of one run of the command.
std::pair<double, double> RunPeer(const std::vector<std::string>& command)
{
    const auto start = Clock::now();
    double cpu = 0;
    if (!Spawn(command, -1, &cpu))
        throw std::runtime_error(command[0] + " failed");
    return {Since(start), cpu};
}

// What the command writes to its standard output; throws when it fails.
std::string Capture(const std::vector<std::string>& command)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::string output;
    bool done = false;
    // The reader runs while the command writes, so a long listing cannot fill the pipe.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got;
        while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<size_t>(got));
    });
    try {
        done = Spawn(command, pipeFds[1]);
    } catch (...) {
        ::close(pipeFds[1]);
        reader.join();
        ::close(pipeFds[0]);
        throw;
    }
    ::close(pipeFds[1]);
    reader.join();
    ::close(pipeFds[0]);
    if (!done)
        throw std::runtime_error(command[0] + " failed");
    return output;
}

// The archive is whole (unzip -t) and holds one entry for each file of the source.
void CheckArchive(const fs::path& archive, const fs::path& source, const std::string& password)
{
    std::vector<std::string> test{"unzip", "-tq"};
    if (!password.empty())
        test.insert(test.end(), {"-P", password});
    test.push_back(archive.string());
    Capture(test);
    const std::string names = Capture({"unzip", "-Z1", archive.string()});
    long entries = 0;
    for (size_t at = 0; at < names.size(); ++at)
        if (names[at] == '\n' && at > 0 && names[at - 1] != '/')
            ++entries;
    if (entries != Count(source).first)
        throw std::runtime_error(archive.string() + " holds " + std::to_string(entries) + " files");
}

// One row of the table. A row either has a peer command run on the same data, or compares with a
// figure of an earlier row (its reference, already scaled).
struct Scenario {
    std::string name;
    double goal = 0;
    std::function<void()> make;              // makes the source once
    fs::path source;                         // what is warmed before each round
    fs::path target;                         // removed and made anew before each round
    CTansPoint from, to;
    std::function<void(CTansform&)> adjust;  // the operation's settings beyond the defaults
    std::function<void()> check;             // checks our result; by default the copy's files
    std::vector<std::string> peer;           // empty: compared with reference instead
    std::string peerName;
    std::function<std::pair<double, double>()> reference; // wall-clock and processor seconds
    long filesForMemory = 0;                 // non-zero: also a row of peak memory per file
    double ourMedian = 0;
    double ourCpuMedian = 0;
    double peerMedian = 0;
    double peerCpuMedian = 0;
    // With a reference: the peer is run too, and a row shows its own growth against the first
    // row's peer, so that what the file system adds is seen apart from what we add.
    std::string peerGrowthName;
    double peerGrowthScale = 0;
};

CTansPoint Point(int kind, const std::string& path)
{
    CTansPoint point;
    point.SetType(kind);
    point.SetPath(path);
    return point;
}

// A folder-to-folder copy of files spread over 100 folders; the caller names its peer.
Scenario TreeScenario(const fs::path& root, const std::string& folder, int files, size_t bytes,
    const std::string& what, double goal)
{
    Scenario s;
    s.name = what + ", folder to folder";
    s.goal = goal;
    s.source = root / folder;
    s.target = root / (folder + "-out");
    s.make = [src = s.source, files, bytes] { MakeTree(src, files, 100, bytes); };
    s.from = Point(CTansPoint::kFolder, s.source.string() + "/");
    s.to = Point(CTansPoint::kFolder, (s.target / "ours").string() + "/");
    return s;
}

void Fresh(const fs::path& target)
{
    fs::remove_all(target);
    // Our run copies into an existing folder, the way a job's destination is; the peer makes its own.
    fs::create_directories(target / "ours");
    // The previous round's writes must not land in this round's time.
    ::sync();
}

// The pyftpdlib server of the tests on 127.0.0.1, serving a folder for the FTP rows; it ends when
// its standard input closes. Its password is made for the run and reaches curl through a netrc file
// that only the user can read.
class BenchFtpServer {
public:
    explicit BenchFtpServer(const fs::path& root) : m_root(root)
    {
        fs::create_directories(root / "home" / "bench");
        fs::create_directories(root.parent_path() / "ftp-anonymous");
        std::random_device seed;
        for (int i = 0; i < 4; ++i)
            m_password += std::to_string(seed());
        m_netrc = root.parent_path() / "netrc";
        const int fd = ::open(m_netrc.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string netrc = "machine 127.0.0.1 login bench password " + m_password + "\n";
        const bool written = fd >= 0 && ::write(fd, netrc.data(), netrc.size()) == static_cast<ssize_t>(netrc.size());
        if (fd < 0 || ::close(fd) != 0 || !written)
            throw std::runtime_error("cannot write " + m_netrc.string());

        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {"/usr/bin/python3", QUILLON_SOURCE_DIR "/tests/support/ftp_test_server.py",
            "--root", root.string(), "--user", "bench", "--password", m_password, "--user-home",
            (root / "home" / "bench").string(), "--anonymous-home", (root.parent_path() / "ftp-anonymous").string()};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        std::string line;
        char c = 0;
        while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        if (spawned != 0 || line.rfind("PORT ", 0) != 0) {
            Stop();
            throw std::runtime_error("the FTP server did not start");
        }
        m_port = std::atoi(line.c_str() + 5);
    }
    ~BenchFtpServer() { Stop(); }
    BenchFtpServer(const BenchFtpServer&) = delete;
    BenchFtpServer& operator=(const BenchFtpServer&) = delete;

    CTansPoint Site(const std::string& remote) const
    {
        CTansPoint point;
        point.SetType(CTansPoint::kFtpSite);
        CFtpLoginInfo& login = point.GetLogin();
        login.SetHostAddress("127.0.0.1");
        login.SetPort(m_port);
        login.SetLoginName("bench");
        login.SetPassword(m_password);
        login.SetRemotePath(CFtpPath(remote));
        return point;
    }
    // curl on the same server, the path taken from the server's top folder.
    std::vector<std::string> Curl(const std::vector<std::string>& what, const std::string& remote) const
    {
        std::vector<std::string> command = {"curl", "-s", "-S", "--netrc-file", m_netrc.string()};
        command.insert(command.end(), what.begin(), what.end());
        command.push_back("ftp://127.0.0.1:" + std::to_string(m_port) + "/%2F" + remote);
        return command;
    }
    const fs::path& Root() const { return m_root; }

private:
    void Stop()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    fs::path m_root;
    fs::path m_netrc;
    std::string m_password;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

// Files down from and up to the FTP server, against curl.
void AddFtpScenarios(std::vector<Scenario>& scenarios, const BenchFtpServer& server, const fs::path& root, bool quick)
{
    const size_t bytes = quick ? (size_t(4) << 20) : (size_t(256) << 20);
    const std::string size = quick ? "one 4 MiB" : "one 256 MiB";
    const fs::path file = server.Root() / "pub" / "big.dat";
    Scenario down;
    down.name = size + " file, FTP download";
    down.goal = 1.3;
    down.source = file.parent_path();
    down.target = root / "ftp-down-out";
    down.make = [file, bytes] {
        fs::create_directories(file.parent_path());
        std::mt19937_64 random(11);
        WriteFile(file, bytes, random);
    };
    down.from = server.Site("/pub/");
    down.to = Point(CTansPoint::kFolder, (down.target / "ours").string() + "/");
    down.peer = server.Curl({"-o", (down.target / "peer.dat").string()}, "pub/big.dat");
    down.peerName = "curl";
    scenarios.push_back(down);

    Scenario up;
    up.name = size + " file, FTP upload";
    up.goal = 1.3;
    up.source = file;
    up.target = server.Root() / "up-out";
    up.make = [] {};
    up.from = Point(CTansPoint::kFile, file.string());
    up.to = server.Site("/up-out/ours/");
    up.peer = server.Curl({"-T", file.string()}, "up-out/peer.dat");
    up.peerName = "curl";
    scenarios.push_back(up);

    // Many small files, where the round trips per file count; curl moves them over one connection,
    // naming each file by its full path as the engine does.
    const int count = quick ? 50 : 1000;
    const std::string many = std::to_string(count) + " files of 4 KiB";
    const std::string range = quick ? "f[0000-0049]" : "f[0000-0999]";
    const fs::path remoteFiles = server.Root() / "many";
    const fs::path localFiles = root / "ftp-many-local";
    Scenario manyDown;
    manyDown.name = many + ", FTP download";
    manyDown.goal = 1.2;
    manyDown.source = remoteFiles;
    manyDown.target = root / "ftp-many-down";
    manyDown.make = [remoteFiles, localFiles, count] {
        fs::create_directories(remoteFiles);
        fs::create_directories(localFiles);
        std::mt19937_64 random(13);
        char name[16];
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof name, "f%04d", i);
            WriteFile(remoteFiles / name, 4096, random);
            WriteFile(localFiles / name, 4096, random);
        }
    };
    manyDown.from = server.Site("/many/");
    manyDown.to = Point(CTansPoint::kFolder, (manyDown.target / "ours").string() + "/");
    manyDown.peer = server.Curl({"--ftp-method", "nocwd", "--create-dirs", "-o",
                                    (manyDown.target / "peer" / "f#1").string()},
        "many/" + range);
    manyDown.peerName = "curl";
    scenarios.push_back(manyDown);

    Scenario manyUp;
    manyUp.name = many + ", FTP upload";
    manyUp.goal = 1.2;
    manyUp.source = localFiles;
    manyUp.target = server.Root() / "up-many";
    manyUp.make = [] {};
    manyUp.from = Point(CTansPoint::kFolder, localFiles.string() + "/");
    manyUp.to = server.Site("/up-many/ours/");
    manyUp.peer = server.Curl({"--ftp-method", "nocwd", "--ftp-create-dirs", "-T",
                                  (localFiles / range).string()},
        "up-many/"); // the round's fresh folder: without CWD curl makes no folders
    manyUp.peerName = "curl";
    scenarios.push_back(manyUp);
}

struct Row {
    std::string scenario, peer;
    double ours = 0, theirs = 0, goal = 0;
    double oursCpu = 0, theirsCpu = 0;
    bool informative = false; // no goal: shown for comparison
    long peakKiB = 0;
    bool memoryRow = false;
    double perFileKiB = 0;
};

} // namespace

int main(int argc, char** argv)
{
    quillon::IgnoreFileSizeLimitSignal();
    bool quick = false;
    int rounds = 5;
    std::vector<std::string> only;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            base = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--rounds N] [--dir FOLDER] [--only TEXT]...\n", argv[0]);
            return 2;
        }
    }
    if (quick && rounds == 5)
        rounds = 1;

    std::string pattern = (base / "parvelle-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    int exitCode = 0;
    try {
        const int smallFiles = quick ? 200 : 10000;
        const int manyFiles = quick ? 1000 : 100000;
        const size_t bigBytes = quick ? (size_t(4) << 20) : (size_t(1) << 30);
        const auto count = [](int n) {
            std::string text = std::to_string(n);
            for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3)
                text.insert(static_cast<size_t>(at), ",");
            return text;
        };

        std::vector<Scenario> scenarios;
        scenarios.push_back(TreeScenario(root, "small", smallFiles, 4096, count(smallFiles) + " files of 4 KiB", 1.3));
        scenarios.back().peer = {"cp", "-r", scenarios.back().source.string(), (scenarios.back().target / "peer").string()};
        scenarios.back().peerName = "cp -r";
        {
            Scenario s;
            s.name = std::string(quick ? "one 4 MiB" : "one 1 GiB") + " file, local to local";
            s.goal = 1.1;
            s.source = root / "big" / "big.dat";
            s.target = root / "big-out";
            s.make = [src = s.source, bigBytes] {
                fs::create_directories(src.parent_path());
                std::mt19937_64 random(7);
                WriteFile(src, bigBytes, random);
            };
            s.from = Point(CTansPoint::kFile, s.source.string());
            s.to = Point(CTansPoint::kFolder, (s.target / "ours").string() + "/");
            s.peer = {"cp", s.source.string(), (s.target / "peer.dat").string()};
            s.peerName = "cp";
            scenarios.push_back(s);
        }
        for (const bool password : {false, true}) {
            Scenario s;
            s.name = std::string(quick ? "4 MB" : "200 MB") + " mixed text and random data into a ZIP at level 1"
                + (password ? ", with a password" : "");
            s.goal = 1.0;
            s.source = root / "mixed";
            s.target = root / (password ? "mixed-zip-pw" : "mixed-zip");
            const fs::path archive = s.target / "ours.zip";
            // Both rows read the same data, made by whichever runs first.
            s.make = [src = s.source, quick] {
                if (!fs::exists(src))
                    MakeMixedTree(src, quick ? 20 : 300, quick ? 200000 : 666667);
            };
            s.from = Point(CTansPoint::kFolder, s.source.string() + "/");
            s.to = Point(CTansPoint::kFolder, archive.string());
            const std::string secret = password ? "bench-Pa55word" : "";
            s.adjust = [secret](CTansform& transform) {
                transform.SetBits(CTansform::kCompress);
                transform.ClearBits(CTansform::kSimpleCopy);
                if (!secret.empty()) {
                    transform.SetBits(CTansform::kPasswordProtected);
                    transform.SetZipPassword(secret);
                }
            };
            s.check = [archive, src = s.source, secret] { CheckArchive(archive, src, secret); };
            s.peer = {"zip", "-1", "-r", "-q"};
            if (password)
                s.peer.insert(s.peer.end(), {"-P", secret});
            s.peer.insert(s.peer.end(), {(s.target / "peer.zip").string(), s.source.string()});
            s.peerName = password ? "zip -1 -r -q -P" : "zip -1 -r -q";
            scenarios.push_back(s);
        }
        {
            Scenario s = TreeScenario(root, "many", manyFiles, 1024, count(manyFiles) + " files of 1 KiB", 1.1);
            s.peerName = "ours, " + count(smallFiles) + " x " + std::to_string(manyFiles / smallFiles);
            const double scale = static_cast<double>(manyFiles) / smallFiles;
            s.reference = [&scenarios, scale] {
                return std::make_pair(scenarios[0].ourMedian * scale, scenarios[0].ourCpuMedian * scale);
            };
            s.peer = {"cp", "-r", s.source.string(), (s.target / "peer").string()};
            s.peerGrowthName = "cp -r on the same " + count(manyFiles) + " files";
            s.peerGrowthScale = scale;
            s.filesForMemory = manyFiles;
            scenarios.push_back(s);
        }

        const BenchFtpServer ftp(root / "ftp");
        AddFtpScenarios(scenarios, ftp, root, quick);

        // --only keeps the rows whose name holds one of the texts, and the first row when a kept
        // row is measured against it.
        if (!only.empty()) {
            const auto wanted = [&only](const Scenario& s) {
                return std::any_of(only.begin(), only.end(),
                    [&s](const std::string& text) { return s.name.find(text) != std::string::npos; });
            };
            const bool needFirst = std::any_of(scenarios.begin(), scenarios.end(),
                [&wanted](const Scenario& s) { return wanted(s) && s.reference; });
            std::vector<Scenario> kept;
            for (size_t i = 0; i < scenarios.size(); ++i)
                if (wanted(scenarios[i]) || (i == 0 && needFirst))
                    kept.push_back(scenarios[i]);
            scenarios = kept;
        }

        std::printf("Making the data in %s ...\n", root.c_str());
        std::fflush(stdout);
        for (const Scenario& s : scenarios)
            s.make();

        std::vector<Row> rows;
        for (Scenario& s : scenarios) {
            std::printf("%s: %d rounds ...\n", s.name.c_str(), rounds);
            std::fflush(stdout);
            std::vector<double> ours, theirs, oursCpu, theirsCpu;
            long peak = 0, base = 0;
            const auto oursOnce = [&](bool timed) {
                Fresh(s.target);
                Warm(s.source);
                const OurRound round = RunOurs(s.from, s.to, s.adjust);
                if (s.check) {
                    s.check();
                } else {
                    const auto [files, bytes] = Count(s.target / "ours");
                    const auto [want, wantBytes] = Count(s.source);
                    if (files != want || bytes != wantBytes)
                        throw std::runtime_error(s.name + ": our copy has " + std::to_string(files) + " files");
                }
                if (timed) {
                    ours.push_back(round.seconds);
                    oursCpu.push_back(round.cpuSeconds);
                    peak = std::max(peak, round.peakKiB);
                    base = base ? std::min(base, round.baseKiB) : round.baseKiB;
                }
            };
            const auto peerOnce = [&](bool timed) {
                if (s.peer.empty())
                    return;
                Fresh(s.target);
                Warm(s.source);
                const auto [seconds, cpu] = RunPeer(s.peer);
                if (timed) {
                    theirs.push_back(seconds);
                    theirsCpu.push_back(cpu);
                }
            };
            // An untimed round of each first: the same start for both.
            oursOnce(false);
            peerOnce(false);
            for (int r = 0; r < rounds; ++r) {
                // Alternate which side goes first, so neither always follows the other's writes.
                if (r % 2 == 0) {
                    oursOnce(true);
                    peerOnce(true);
                } else {
                    peerOnce(true);
                    oursOnce(true);
                }
            }
            fs::remove_all(s.target);
            s.ourMedian = Median(ours);
            s.ourCpuMedian = Median(oursCpu);
            if (!theirs.empty()) {
                s.peerMedian = Median(theirs);
                s.peerCpuMedian = Median(theirsCpu);
            }
            Row row;
            row.scenario = s.name;
            row.peer = s.peerName;
            row.ours = s.ourMedian;
            row.oursCpu = s.ourCpuMedian;
            if (s.reference)
                std::tie(row.theirs, row.theirsCpu) = s.reference();
            else
                std::tie(row.theirs, row.theirsCpu) = std::make_pair(s.peerMedian, s.peerCpuMedian);
            row.goal = s.goal;
            row.peakKiB = peak;
            rows.push_back(row);
            if (!s.peerGrowthName.empty() && !theirs.empty()) {
                Row growth;
                growth.scenario = s.peerGrowthName;
                growth.peer = scenarios[0].peerName + ", " + scenarios[0].name.substr(0, scenarios[0].name.find(" files"))
                    + " x " + std::to_string(static_cast<int>(s.peerGrowthScale));
                growth.ours = s.peerMedian;
                growth.oursCpu = s.peerCpuMedian;
                growth.theirs = scenarios[0].peerMedian * s.peerGrowthScale;
                growth.theirsCpu = scenarios[0].peerCpuMedian * s.peerGrowthScale;
                growth.informative = true;
                rows.push_back(growth);
            }
            if (s.filesForMemory) {
                Row memory;
                memory.scenario = "peak memory of the " + count(static_cast<int>(s.filesForMemory)) + "-file copy";
                memory.memoryRow = true;
                memory.peakKiB = peak;
                memory.perFileKiB = static_cast<double>(peak - base) / static_cast<double>(s.filesForMemory);
                memory.goal = 1.0;
                rows.push_back(memory);
            }
        }

        // The processor-time ratio is shown beside the wall-clock one the goals are about: on a busy
        // machine it says more of the work each side does.
        std::printf("\n| scenario | peer | ours (s) | peer (s) | ratio | goal | CPU ratio | our peak RSS |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
        for (const Row& row : rows) {
            if (row.memoryRow) {
                std::printf("| %s | base RSS | | | %.3f KiB/file | <= %.1f KiB/file | | %.1f MiB |\n",
                    row.scenario.c_str(), row.perFileKiB, row.goal, row.peakKiB / 1024.0);
                continue;
            }
            const double ratio = row.ours / row.theirs;
            const double cpuRatio = row.theirsCpu > 0 ? row.oursCpu / row.theirsCpu : 0;
            if (row.informative) {
                std::printf("| %s | %s | %.3f | %.3f | %.2f | (the peer's own) | %.2f | |\n", row.scenario.c_str(),
                    row.peer.c_str(), row.ours, row.theirs, row.ours / row.theirs, cpuRatio);
                continue;
            }
            std::printf("| %s | %s | %.3f | %.3f | %.2f%s | <= %.1f | %.2f | %.1f MiB |\n", row.scenario.c_str(),
                row.peer.c_str(), row.ours, row.theirs, ratio, ratio <= row.goal ? "" : " (missed)", row.goal,
                cpuRatio, row.peakKiB / 1024.0);
        }
        std::printf("\n%ld cores, %d rounds each, medians%s\n", ::sysconf(_SC_NPROCESSORS_ONLN), rounds,
            quick ? " (quick sizes: the figures mean nothing)" : "");
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        exitCode = 1;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return exitCode;
}
