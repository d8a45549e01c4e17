#include "support/FtpServerFixture.h"

#include "platform/FileDescriptor.h"
#include "platform/SpawnFileActions.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* FaultName(FtpFault fault)
{
    switch (fault) {
    case FtpFault::None:
        return "none";
    case FtpFault::SilentAfterLogin:
        return "silent-after-login";
    case FtpFault::DropMidTransfer:
        return "drop-mid-transfer";
    case FtpFault::StallMidTransfer:
        return "stall-mid-transfer";
    case FtpFault::RefuseData:
        return "refuse-data";
    case FtpFault::HostileNames:
        return "hostile-names";
    }
    return "none";
}

// Reads the "PORT <n>" line the server prints once it listens; 0 when none comes in time.
int ReadPort(int fd)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 0;
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0;
        text.append(buffer, size_t(got));
    }
    if (text.rfind("PORT ", 0) != 0)
        return 0;
    return std::atoi(text.c_str() + 5);
}

} // namespace

FtpServerFixture::FtpServerFixture(const FtpServerOptions& options)
    : m_root(m_dir.Path() / "root"), m_anonymousRoot(m_dir.Path() / "anonymous")
{
    fs::create_directories(UserHome());
    fs::create_directories(m_anonymousRoot);

    int toServer[2];
    int fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    quillon::CUniqueFd toServerRead(toServer[0]);
    quillon::CUniqueFd toServerWrite(toServer[1]);
    if (pipe2(fromServer, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    quillon::CUniqueFd fromServerRead(fromServer[0]);
    quillon::CUniqueFd fromServerWrite(fromServer[1]);

    const std::string script = std::string(QUILLON_SOURCE_DIR) + "/tests/support/ftp_test_server.py";
    const std::string log = (m_dir.Path() / "server.log").string();
    std::vector<std::string> arguments = {
        "/usr/bin/python3", script,
        "--root", m_root.string(),
        "--user", User(),
        "--password", Password(),
        "--user-home", UserHomeOnServer(),
        "--anonymous-home", m_anonymousRoot.string(),
        "--fault", FaultName(options.fault),
        "--fault-after", std::to_string(options.faultAfterBytes),
    };
    if (!options.mlsd)
        arguments.push_back("--no-mlsd");
    if (!options.unlistedFolder.empty())
        arguments.insert(arguments.end(), {"--unlisted", options.unlistedFolder});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    quillon::CSpawnFileActions actions;
    if (!actions.ok()
        || posix_spawn_file_actions_adddup2(actions.get(), toServerRead.Get(), 0) != 0
        || posix_spawn_file_actions_adddup2(actions.get(), fromServerWrite.Get(), 1) != 0
        || posix_spawn_file_actions_addopen(actions.get(), 2, log.c_str(),
                                            O_WRONLY | O_CREAT | O_TRUNC, 0600) != 0)
        throw std::runtime_error("cannot prepare the FTP test server");
    if (posix_spawn(&m_pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start /usr/bin/python3 for the FTP test server");
    }
    toServerRead.Close();
    fromServerWrite.Close();
    m_stdin = toServerWrite.Release();
    m_port = ReadPort(fromServerRead.Get());
    if (m_port <= 0) {
        const std::string why = ServerLog();
        Stop();
        throw std::runtime_error("the FTP test server did not start: " + why);
    }
}

FtpServerFixture::~FtpServerFixture() { Stop(); }

void FtpServerFixture::Stop()
{
    if (m_stdin >= 0) {
        close(m_stdin);
        m_stdin = -1;
    }
    if (m_pid <= 0)
        return;
    // The server ends when its input closes; it gets a few seconds before it is killed.
    for (int i = 0; i < 100; ++i) {
        const pid_t done = waitpid(m_pid, nullptr, WNOHANG);
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string FtpServerFixture::ServerLog() const
{
    return ReadTextFile(m_dir.Path() / "server.log");
}
