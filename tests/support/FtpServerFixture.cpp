/*
 * Starts and stops the real FTP server behind one fixture, picked by the options' kind. pyftpdlib
 * runs the test script with the options turned into arguments: its stdin is a pipe the fixture
 * holds open, and the port it chose comes back as a PORT line on its stdout. vsftpd gets a freshly
 * written config on a port probed free, up to five attempts when another process takes that port
 * first, and counts as started once a connection to it succeeds. Stop ends pyftpdlib by closing
 * its stdin and kills it after about 5 s; vsftpd's whole process group is killed at once, and Kill
 * does so for either kind.
 */
#include "support/FtpServerFixture.h"

#include "platform/files/FileDescriptor.h"
#include "platform/process/SpawnFileActions.h"
#include "platform/text/StrUtil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The test process's environment, handed to each spawned server.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The value the script's --fault option takes for each fault; a value outside the enum gives
// "none".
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
    case FtpFault::RefuseRename:
        return "refuse-rename";
    case FtpFault::RefuseListOptions:
        return "refuse-list-options";
    }
    return "none";
}

// Reads the "PORT <n>" line the server prints once it listens; 0 when none comes in time.
int ReadPort(int fd)
{
    std::string text;
    // One deadline for the whole line: each poll waits only the time still left, so a line
    // arriving in pieces cannot stretch the wait past 30 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd pfd{fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, int(left.count()));
        // A signal interrupting poll or read is retried; any other error, a timeout or the end of
        // the output means no port.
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
    // Only text that starts with "PORT " counts. For "PORT 40123\n", atoi reads 40123 and stops at
    // the newline, so more text read along with the line does no harm.
    if (text.rfind("PORT ", 0) != 0)
        return 0;
    return std::atoi(text.c_str() + 5);
}

// A port on 127.0.0.1 that nothing listens on now; 0 when none is found.
int FreePort()
{
    // Binding with port 0 lets the kernel pick a free port, which getsockname then reports. The
    // socket closes on return, so the port is free only until another process binds it.
    const quillon::CUniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!probe.IsOpen() || bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 0;
    return ntohs(address.sin_port);
}

// TRUE once a connection to the port is accepted; FALSE when the server ends first or 30 s pass.
bool WaitUntilListening(int port, pid_t server)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // A server that has already exited will never listen, so the wait ends early; WNOHANG
        // keeps this check from blocking.
        if (waitpid(server, nullptr, WNOHANG) == server)
            return false;
        // Each attempt uses a fresh socket, closed at the end of the round; a refused connect is
        // retried after 20 ms.
        const quillon::CUniqueFd probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        if (probe.IsOpen() && connect(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The server's command, started without the power to override file permissions where the tests run
// as root, so that the modes of its folders bind it as they bind any other account.
std::vector<std::string> BoundByPermissions(std::vector<std::string> arguments, bool bind)
{
    // Only for root. setpriv drops dac_override from the bounding set and then runs the rest, so
    // {"/usr/sbin/vsftpd", config} becomes {"/usr/bin/setpriv", "--bounding-set=-dac_override",
    // "/usr/sbin/vsftpd", config}.
    if (bind && geteuid() == 0)
        arguments.insert(arguments.begin(), {"/usr/bin/setpriv", "--bounding-set=-dac_override"});
    return arguments;
}

} // namespace

// m_root and m_anonymousRoot are built from m_dir's path, which works because m_dir is declared,
// and so constructed, before them.
FtpServerFixture::FtpServerFixture(const FtpServerOptions& options)
    : m_kind(options.kind), m_password(Password()), m_root(options.root.empty() ? m_dir.Path() / "root" : options.root),
      m_anonymousRoot(m_dir.Path() / "anonymous")
{
    if (m_kind == FtpServerKind::Vsftpd) {
        fs::create_directories(m_root);
        // Options that only pyftpdlib honours fail construction for vsftpd, so a test cannot
        // silently lose them.
        if (options.fault != FtpFault::None || options.nameMax != 0 || options.refuseHiddenNames || !options.root.empty())
            throw std::runtime_error("vsftpd shows no faults and serves a fresh folder");
        StartVsftpd(options.permissionsBind);
    } else {
        StartPyftpdlib(options);
    }
}

void FtpServerFixture::StartPyftpdlib(const FtpServerOptions& options)
{
    fs::create_directories(UserHome());
    fs::create_directories(m_anonymousRoot);
    // Two pipes. The server reads stdin from toServer, whose write end the fixture keeps so that
    // closing it ends the server, and writes the PORT line to stdout through fromServer. O_CLOEXEC
    // keeps the fixture's ends out of the child.
    int toServer[2];
    int fromServer[2];
    if (pipe2(toServer, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Each end is owned at once, so a throw further down closes every pipe end opened so far.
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
    if (options.nameMax != 0)
        arguments.insert(arguments.end(), {"--name-max", std::to_string(options.nameMax)});
    if (options.refuseHiddenNames)
        arguments.push_back("--refuse-hidden-names");
    arguments = BoundByPermissions(std::move(arguments), options.permissionsBind);
    // argv points into the strings in arguments, so arguments must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // stdin and stdout become the pipe ends; stderr goes to server.log, truncated, which ServerLog
    // reads back.
    quillon::CSpawnFileActions actions;
    if (!actions.ok()
        || posix_spawn_file_actions_adddup2(actions.get(), toServerRead.Get(), 0) != 0
        || posix_spawn_file_actions_adddup2(actions.get(), fromServerWrite.Get(), 1) != 0
        || posix_spawn_file_actions_addopen(actions.get(), 2, log.c_str(),
                                            O_WRONLY | O_CREAT | O_TRUNC, 0600) != 0)
        throw std::runtime_error("cannot prepare the FTP test server");
    if (posix_spawn(&m_pid, argv[0], actions.get(), nullptr, argv.data(), environ) != 0) {
        // posix_spawn leaves m_pid unspecified when it fails, so it is reset and no later Stop or
        // Kill acts on it.
        m_pid = -1;
        throw std::runtime_error("cannot start " + arguments[0] + " for the FTP test server");
    }
    // The fixture's copies of the child's ends are closed. If fromServerWrite stayed open,
    // ReadPort would never see the end of output from a server that died and would wait the full
    // 30 s.
    toServerRead.Close();
    fromServerWrite.Close();
    // The write end stays open in m_stdin for as long as the server runs.
    m_stdin = toServerWrite.Release();
    m_port = ReadPort(fromServerRead.Get());
    if (m_port <= 0) {
        // The log is read before Stop, so the exception says why the server did not start.
        const std::string why = ServerLog();
        Stop();
        throw std::runtime_error("the FTP test server did not start: " + why);
    }
}

// vsftpd keeps running as the user who started it (root here and in CI), so the files it writes are
// the test's to read and remove. Anonymous users have no password of their own: only the one in the
// fixture's password file lets them in, and it is made afresh for each server.
void FtpServerFixture::StartVsftpd(bool permissionsBind)
{
    // The empty folder vsftpd is given as secure_chroot_dir.
    fs::create_directories(m_dir.Path() / "empty");
    std::random_device random;
    // Two random 32-bit values, as 16 hex digits after a dash, make each server's anonymous
    // password its own.
    m_password += quillon::StrFormat("-%08x%08x", random(), random());
    const std::string passwords = (m_dir.Path() / "passwords").string();
    // With secure_email_list_enable, vsftpd lets anonymous users in only with a password listed in
    // email_password_file.
    WriteTextFile(passwords, m_password + "\n");
    const std::string config = (m_dir.Path() / "vsftpd.conf").string();
    const std::string log = (m_dir.Path() / "server.log").string();
    // A port that was free a moment ago may be taken before vsftpd binds it: then another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreePort();
        if (port <= 0)
            throw std::runtime_error("no free port for vsftpd");
        // The config is rewritten on each attempt because listen_port changes.
        WriteTextFile(config,
            "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) + "\n"
            "background=NO\nrun_as_launching_user=YES\n"
            "anonymous_enable=YES\nlocal_enable=NO\nanon_root=" + m_root.string() + "\n"
            "secure_email_list_enable=YES\nemail_password_file=" + passwords + "\n"
            "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
            "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
            "secure_chroot_dir=" + (m_dir.Path() / "empty").string() + "\n"
            "connect_from_port_20=NO\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
            "dirmessage_enable=NO\nuse_localtime=NO\nxferlog_enable=NO\n"
            "idle_session_timeout=120\ndata_connection_timeout=120\n"
            "ftpd_banner=vsftpd test server ready.\n"
            "vsftpd_log_file=" + log + "\n");
        std::vector<std::string> arguments = BoundByPermissions({"/usr/sbin/vsftpd", config}, permissionsBind);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        quillon::CSpawnFileActions actions;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own: the sessions it forks end with it.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // stdin is /dev/null, stdout is appended to the log and stderr is a copy of it. O_APPEND
        // keeps the output of earlier attempts in the log.
        const bool prepared = actions.ok()
            && posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0) == 0
            && posix_spawn_file_actions_addopen(actions.get(), 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600) == 0
            && posix_spawn_file_actions_adddup2(actions.get(), 1, 2) == 0;
        // A failed preparation takes the same path as a failed spawn.
        const int spawned = prepared ? posix_spawn(&m_pid, argv[0], actions.get(), &attributes, argv.data(), environ) : -1;
        // The attributes are destroyed before any throw, so they are released on every path.
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            m_pid = -1;
            throw std::runtime_error("cannot start " + arguments[0] + " for the FTP test server");
        }
        if (WaitUntilListening(port, m_pid)) {
            m_port = port;
            return;
        }
        // A server that never listened is killed with its group, and the next attempt picks
        // another port.
        Stop();
    }
    throw std::runtime_error("vsftpd did not start: " + ServerLog());
}

FtpServerFixture::~FtpServerFixture() { Stop(); }

void FtpServerFixture::Kill()
{
    // Nothing to do when no server runs or it has already been stopped.
    if (m_pid <= 0)
        return;
    // vsftpd's sessions are processes of its group; pyftpdlib is one process.
    kill(m_kind == FtpServerKind::Vsftpd ? -m_pid : m_pid, SIGKILL);
    // Waiting reaps the server, so no zombie is left; the wait is retried only when a signal
    // interrupts it.
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    // After the kill, closing stdin only frees the descriptor.
    if (m_stdin >= 0) {
        close(m_stdin);
        m_stdin = -1;
    }
}

void FtpServerFixture::Stop()
{
    // vsftpd has no input pipe to close, so its group is killed straight away.
    if (m_kind == FtpServerKind::Vsftpd && m_pid > 0) {
        kill(-m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return;
    }
    // Closing the server's stdin is pyftpdlib's cue to end.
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
    // Still running after the grace period: killed and reaped.
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string FtpServerFixture::ServerLog() const
{
    // server.log holds pyftpdlib's stderr, or vsftpd's stdout, stderr and its own log file across
    // all attempts.
    return ReadTextFile(m_dir.Path() / "server.log");
}
