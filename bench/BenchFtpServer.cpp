#include "BenchFtpServer.h"

#include "model/app/FtpLoginInfo.h"

#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

BenchFtpServer::BenchFtpServer(const fs::path& root) : m_root(root)
{
    fs::create_directories(root / "home" / m_user);
    fs::create_directories(root.parent_path() / "ftp-anonymous");
    std::random_device seed;
    for (int i = 0; i < 4; ++i)
        m_password += std::to_string(seed());
    m_netrc = root.parent_path() / "netrc";
    // Mode 0600 keeps the file readable only by the user, and O_TRUNC replaces whatever the file
    // held before.
    const int fd = ::open(m_netrc.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string netrc = "machine 127.0.0.1 login " + m_user + " password " + m_password + "\n";
    const bool written = fd >= 0 && ::write(fd, netrc.data(), netrc.size()) == static_cast<ssize_t>(netrc.size());
    if (fd < 0 || ::close(fd) != 0 || !written)
        throw std::runtime_error("cannot write " + m_netrc.string());

    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {"/usr/bin/python3", QUILLON_SOURCE_DIR "/tests/support/ftp_test_server.py",
        "--root", root.string(), "--user", m_user, "--password", m_password, "--user-home",
        (root / "home" / m_user).string(), "--anonymous-home", (root.parent_path() / "ftp-anonymous").string()};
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
    // Reads one byte at a time up to the first newline, so nothing after the port line is taken
    // from the pipe; end of file also stops the loop.
    while (spawned == 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    if (spawned != 0 || line.rfind("PORT ", 0) != 0) {
        Stop();
        throw std::runtime_error("the FTP server did not start");
    }
    // For the line "PORT 2121", atoi on the text after the five-character prefix gives 2121.
    m_port = std::atoi(line.c_str() + 5);
}

CTansPoint BenchFtpServer::Site(const std::string& remote) const
{
    CTansPoint point;
    point.SetType(CTansPoint::kFtpSite);
    CFtpLoginInfo& login = point.GetLogin();
    login.SetHostAddress("127.0.0.1");
    login.SetPort(m_port);
    login.SetLoginName(m_user);
    login.SetPassword(m_password);
    login.SetRemotePath(CFtpPath(remote));
    return point;
}

std::vector<std::string> BenchFtpServer::Curl(const std::vector<std::string>& what, const std::string& remote) const
{
    std::vector<std::string> command = {"curl", "-s", "-S", "--netrc-file", m_netrc.string()};
    command.insert(command.end(), what.begin(), what.end());
    command.push_back("ftp://127.0.0.1:" + std::to_string(m_port) + "/%2F" + remote);
    return command;
}

void BenchFtpServer::Stop()
{
    if (m_stdin >= 0)
        ::close(m_stdin);
    m_stdin = -1;
    if (m_pid > 0)
        ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
