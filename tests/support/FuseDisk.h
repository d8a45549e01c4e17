#pragma once
// A disk or share of the kinds users back up to, mounted through FUSE on a fresh folder for one
// test and taken down again at its end: exFAT (exfat-fuse on a loop device), FAT32 (fusefat on an
// image file), NTFS (ntfs-3g on an image file; or lowntfs-3g ignoring case, as Windows reads it),
// and an SFTP share (sshfs talking to OpenSSH's
// sftp-server over a pipe, without its hard-link extension unless asked for, showing every file as
// another account's). Making one needs root and the packages scripts/install-deps.sh installs; a
// test that cannot have one skips with the reason GetError gives. A disk can be pulled as a user
// pulls a stick or loses a share (its FUSE process, or the SFTP server, killed) and plugged in
// again, and a second disk of the same kind and label can take its place at the same mount point.

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

class FuseDisk {
public:
    enum class Kind { kExfat, kFat, kNtfs, kNtfsIgnoringCase, kSftp };

    static const char* Name(Kind kind)
    {
        switch (kind) {
        case Kind::kExfat:
            return "exFAT";
        case Kind::kFat:
            return "FAT32";
        case Kind::kNtfs:
            return "NTFS";
        case Kind::kNtfsIgnoringCase:
            return "NTFS ignoring case";
        case Kind::kSftp:
            return "SFTP";
        }
        return "?";
    }

    // What serves an SFTP share: OpenSSH's sftp-server without its hard-link extension (as many
    // servers are), with it, or without it behind a proxy that a test can have cut the connection
    // at an exclusive create (CutAtNextCreate).
    enum class Server { kNoHardLinks, kHardLinks, kCutting };

    explicit FuseDisk(Kind kind, Server server = Server::kNoHardLinks)
        : m_kind(kind), m_server(server), m_mount(m_dir.Path() / "mnt")
    {
        if (::geteuid() != 0) {
            m_error = "mounting needs root";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            m_error = "no /dev/fuse";
            return;
        }
        std::filesystem::create_directories(m_mount);
        const std::string image = (m_dir.Path() / "disk.img").string();
        const std::string mount = m_mount.string();
        switch (kind) {
        case Kind::kExfat:
            if (MakeImage(image) && Run({"mkfs.exfat", "-L", kLabel, image}) && AttachLoop(image))
                Mount({"mount.exfat-fuse", m_loop, mount});
            break;
        case Kind::kFat:
            if (MakeImage(image) && Run({"mkfs.vfat", "-F", "32", image}))
                Mount({"fusefat", "-o", "rw+", image, mount});
            break;
        case Kind::kNtfs:
        case Kind::kNtfsIgnoringCase:
            if (!MakeImage(image) || !Run({"mkntfs", "-F", "-Q", "-q", image}))
                break;
            if (kind == Kind::kNtfs)
                Mount({"ntfs-3g", image, mount});
            else
                Mount({"lowntfs-3g", "-o", "ignore_case", image, mount});
            break;
        case Kind::kSftp: {
            const std::string server = Find("sftp-server", {"/usr/lib/openssh", "/usr/libexec/openssh", "/usr/libexec"});
            if (server.empty()) {
                m_error = "no sftp-server";
                break;
            }
            std::filesystem::create_directories(ShareFolder(0));
            std::string command = server + (m_server == Server::kHardLinks ? "" : " -P hardlink");
            if (m_server == Server::kCutting) {
                const std::string python = Find("python3", {"/usr/bin", "/usr/local/bin", "/bin"});
                if (python.empty()) {
                    m_error = "no python3";
                    break;
                }
                command = python + " '" + std::string(QUILLON_SOURCE_DIR) + "/tests/support/sftp_cut_proxy.py' '"
                    + CutFile().string() + "' " + command;
            }
            // sshfs runs its command with ssh's arguments: the script drops them.
            const std::filesystem::path script = m_dir.Path() / "sftp";
            // The process id of what serves the share is kept, so that a test can kill it as a lost
            // connection would.
            WriteTextFile(script, "#!/bin/sh\necho $$ > '" + ServerPidFile().string() + "'\nexec " + command + "\n");
            std::filesystem::permissions(script, std::filesystem::perms(0700));
            Mount({"sshfs", "-o", "ssh_command=" + script.string() + ",uid=1234,gid=1234",
                "share:" + ShareFolder(0).string(), mount});
            break;
        }
        }
    }
    ~FuseDisk()
    {
        if (m_mounted && ::umount2(m_mount.c_str(), 0) != 0)
            ::umount2(m_mount.c_str(), MNT_DETACH);
        if (m_loopFd >= 0) {
            ::ioctl(m_loopFd, LOOP_CLR_FD, 0);
            ::close(m_loopFd);
        }
    }
    FuseDisk(const FuseDisk&) = delete;
    FuseDisk& operator=(const FuseDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    // Ends the disk as a pulled stick or a lost share ends it: the FUSE process (exFAT, FAT32,
    // NTFS), or the SFTP server behind sshfs, is killed. FALSE when there was none to kill.
    bool Pull()
    {
        const pid_t pid = m_kind == Kind::kSftp ? ServerPid() : DaemonPid();
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        // Neither is a child of this process: gone once /proc no longer shows it.
        const std::string entry = "/proc/" + std::to_string(pid);
        for (int wait = 0; wait < 1000 && ::access(entry.c_str(), F_OK) == 0; ++wait)
            ::usleep(10'000);
        return ::access(entry.c_str(), F_OK) != 0;
    }
    // Pulls the disk and takes what is left of its mount down: its folder then shows what lies
    // beneath the mount point, as an unplugged stick's does. FALSE when something stays mounted.
    bool Unplug()
    {
        const bool pulled = Pull();
        TakeDown();
        for (int wait = 0; wait < 500 && MountShows() != false; ++wait)
            ::usleep(10'000);
        return pulled && MountShows() == false;
    }
    // Plugs the disk in again where it was: what is left of the ended mount is taken down and the
    // same disk or share mounted afresh.
    bool Remount()
    {
        TakeDown();
        m_error.clear();
        Mount(m_mountArguments);
        return m_mounted;
    }
    // Takes the disk out and plugs in, at the same mount point, disk 0 (the first) or disk 1: a
    // second one of the same kind and label, through the same device (exFAT: another image on the
    // same loop device; SFTP: another folder of the same server), as a user plugs a second stick
    // of the same make into the same port. Each disk keeps what was written to it. FALSE when it
    // could not be plugged in.
    bool PlugIn(int disk)
    {
        if (disk == m_disk)
            return Remount();
        TakeDown();
        if (m_kind == Kind::kExfat) {
            // The loop device's backing file is the port: what the disk plugged in so far holds is
            // kept aside, and the other disk's bytes are put there.
            const std::string port = (m_dir.Path() / "disk.img").string();
            if (m_loopFd < 0 || ::ioctl(m_loopFd, BLKFLSBUF, 0) != 0 || !CopyImage(port, ImageOf(m_disk)))
                return Failed("cannot take the disk's image out");
            if (!std::filesystem::exists(ImageOf(disk))
                && !(MakeImage(ImageOf(disk)) && Run({"mkfs.exfat", "-L", kLabel, ImageOf(disk)})))
                return false;
            // The loop device's cached blocks are those of the other disk.
            if (!CopyImage(ImageOf(disk), port) || ::ioctl(m_loopFd, BLKFLSBUF, 0) != 0)
                return Failed("cannot plug the other image in");
        } else if (m_kind == Kind::kSftp) {
            std::filesystem::create_directories(ShareFolder(disk));
            m_mountArguments[3] = "share:" + ShareFolder(disk).string();
        } else {
            return Failed(std::string("no second disk of ") + Name(m_kind));
        }
        m_disk = disk;
        m_error.clear();
        Mount(m_mountArguments);
        return m_mounted;
    }
    // Has the proxy in front of the SFTP server (Server::kCutting) end the connection at the next
    // exclusive create, after the server made the file and before its answer reaches sshfs
    // (answered), or before the server sees the request. FALSE without such a proxy.
    bool CutAtNextCreate(bool answered)
    {
        if (m_kind != Kind::kSftp || m_server != Server::kCutting)
            return Failed("no proxy in front of the server");
        WriteTextFile(CutFile(), answered ? "answered" : "unanswered");
        return true;
    }
    const std::string& GetError() const { return m_error; }
    const std::filesystem::path& Path() const { return m_mount; }
    Kind GetKind() const { return m_kind; }

private:
    static constexpr off_t kImageBytes = 64 << 20;
    static constexpr const char* kLabel = "STICK";

    bool Failed(const std::string& error)
    {
        m_error = error;
        return false;
    }

    std::string ImageOf(int disk) const { return (m_dir.Path() / ("disk" + std::to_string(disk) + ".img")).string(); }
    std::filesystem::path ShareFolder(int disk) const
    {
        return m_dir.Path() / (disk == 0 ? std::string("share") : "share" + std::to_string(disk));
    }
    std::filesystem::path CutFile() const { return m_dir.Path() / "cut"; }

    // Copies an image's bytes over another's, its holes left holes.
    static bool CopyImage(const std::string& from, const std::string& to)
    {
        const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
        const int target = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        bool copied =
            source >= 0 && target >= 0 && ::ftruncate(target, 0) == 0 && ::ftruncate(target, kImageBytes) == 0;
        for (off_t at = 0; copied;) {
            const off_t data = ::lseek(source, at, SEEK_DATA);
            if (data < 0)
                break;
            const off_t hole = ::lseek(source, data, SEEK_HOLE);
            loff_t in = data;
            loff_t out = data;
            while (copied && in < hole) {
                const ssize_t moved = ::copy_file_range(source, &in, target, &out, size_t(hole - in), 0);
                copied = moved > 0;
            }
            at = hole;
        }
        copied = copied && ::fsync(target) == 0;
        if (source >= 0)
            ::close(source);
        if (target >= 0)
            ::close(target);
        return copied;
    }

    static std::string Find(const std::string& program, std::initializer_list<const char*> folders)
    {
        for (const char* folder : folders) {
            const std::string path = std::string(folder) + "/" + program;
            if (::access(path.c_str(), X_OK) == 0)
                return path;
        }
        return std::string();
    }

    // Runs a program found in the system's folders, its output dropped; TRUE when it ends with 0.
    bool Run(const std::vector<std::string>& arguments)
    {
        const std::string program =
            Find(arguments[0], {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"});
        if (program.empty()) {
            m_error = arguments[0] + " is not installed";
            return false;
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            m_error = arguments[0] + " failed";
            return false;
        }
        return true;
    }

    bool MakeImage(const std::string& image)
    {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool made = fd >= 0 && ::ftruncate(fd, kImageBytes) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!made)
            m_error = std::string("cannot make the image: ") + std::strerror(errno);
        return made;
    }

    // exfat-fuse mounts block devices only: the image goes on a free loop device.
    bool AttachLoop(const std::string& image)
    {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
        for (int attempt = 0; control >= 0 && backing >= 0 && attempt < 10 && m_loopFd < 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0)
                break;
            const std::string device = "/dev/loop" + std::to_string(number);
            const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
            // Another process may take the same free device first.
            if (fd >= 0 && ::ioctl(fd, LOOP_SET_FD, backing) == 0) {
                m_loopFd = fd;
                m_loop = device;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
        if (control >= 0)
            ::close(control);
        if (backing >= 0)
            ::close(backing);
        if (m_loopFd < 0)
            m_error = "no loop device to be had";
        return m_loopFd >= 0;
    }

    // sshfs takes its own mount down when its server goes; a FUSE process that was killed leaves
    // its mount behind, which refuses every call.
    void TakeDown()
    {
        if (::umount2(m_mount.c_str(), 0) != 0)
            ::umount2(m_mount.c_str(), MNT_DETACH);
        m_mounted = false;
    }

    // Whether the mount point's folder is on another file system than its parent; none when the
    // folder cannot be asked (a mount whose FUSE process is gone).
    std::optional<bool> MountShows() const
    {
        struct stat folder {};
        struct stat parent {};
        if (::stat(m_mount.c_str(), &folder) != 0 || ::stat(m_mount.parent_path().c_str(), &parent) != 0)
            return std::nullopt;
        return folder.st_dev != parent.st_dev;
    }

    std::filesystem::path ServerPidFile() const { return m_dir.Path() / "server.pid"; }

    pid_t ServerPid() const
    {
        std::ifstream file(ServerPidFile());
        long pid = 0;
        return file >> pid ? pid_t(pid) : pid_t(-1);
    }

    // The FUSE process serving this mount: the one whose arguments end with the mount's folder,
    // which is this disk's own.
    pid_t DaemonPid() const
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream file(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            std::vector<std::string> arguments;
            for (size_t at = 0; at < line.size();) {
                const size_t end = line.find('\0', at);
                arguments.push_back(line.substr(at, end - at));
                at = end == std::string::npos ? line.size() : end + 1;
            }
            if (arguments.size() >= 2 && arguments.back() == m_mount.string()
                && std::filesystem::path(arguments.front()).filename() == m_mountArguments.front())
                return pid_t(std::stol(name));
        }
        return -1;
    }

    void Mount(const std::vector<std::string>& arguments)
    {
        m_mountArguments = arguments;
        if (!Run(arguments))
            return;
        // The daemon may answer before the mount shows.
        for (int wait = 0; wait < 500 && !m_mounted; ++wait) {
            m_mounted = MountShows() == true;
            if (!m_mounted)
                ::usleep(10'000);
        }
        if (!m_mounted)
            m_error = arguments[0] + " did not mount";
    }

    Kind m_kind;
    Server m_server;
    int m_disk = 0;
    TempDir m_dir;
    std::filesystem::path m_mount;
    std::vector<std::string> m_mountArguments;
    std::string m_loop;
    int m_loopFd = -1;
    bool m_mounted = false;
    std::string m_error;
};

// Runs test on a fresh disk of each kind that can be mounted here, in a trace that names it. The
// kinds that cannot be are printed with the reason, and a test that could mount none is skipped.
inline void OnEachFuseDisk(std::initializer_list<FuseDisk::Kind> kinds, const std::function<void(FuseDisk&)>& test)
{
    std::string skipped;
    int mounted = 0;
    for (const FuseDisk::Kind kind : kinds) {
        SCOPED_TRACE(FuseDisk::Name(kind));
        FuseDisk disk(kind);
        if (!disk.IsMounted()) {
            skipped += std::string(FuseDisk::Name(kind)) + ": " + disk.GetError() + "; ";
            continue;
        }
        ++mounted;
        test(disk);
    }
    if (mounted == 0)
        GTEST_SKIP() << skipped;
    if (!skipped.empty())
        std::printf("not mounted: %s\n", skipped.c_str());
}
