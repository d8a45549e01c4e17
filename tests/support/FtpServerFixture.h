#pragma once
// A real FTP server for one test, on 127.0.0.1, serving a temporary folder, stopped when the fixture
// ends. By default pyftpdlib on a port the system picks: the user's working folder after login is
// /home/<user>, not "/"; an anonymous user may read a folder of its own and write nothing. MLSD can
// be switched off (the server then lists by LIST only), and a fault can be switched on.
// Or vsftpd on a free port: it lists by LIST only (no MLSD), and plain LIST leaves out the names
// that start with a dot. It runs as the user who starts the tests, without a chroot, so it names
// the folder by its real path (OnServer); its one login is anonymous with a password made for the
// fixture (Password() and a random part), working in the folder after login; it shows no faults.

#include "support/TempHome.h"

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/types.h>

enum class FtpFault {
    None,
    SilentAfterLogin, // answers nothing after the login
    DropMidTransfer,  // closes the data and control connections after some bytes
    StallMidTransfer, // the data connection goes quiet after some bytes and stays open
    RefuseData,       // answers every transfer and listing with 425
    HostileNames,     // listings also name "../escape.txt", "sub/inner.txt", "." and the like
    RefuseListOptions, // answers LIST with an option ("LIST -a") with 501
    RefuseRename,      // answers RNFR and RNTO with 502
};

enum class FtpServerKind { Pyftpdlib, Vsftpd };

inline void PrintTo(FtpServerKind kind, std::ostream* out)
{
    *out << (kind == FtpServerKind::Vsftpd ? "vsftpd" : "pyftpdlib");
}

struct FtpServerOptions {
    FtpServerKind kind = FtpServerKind::Pyftpdlib;
    bool mlsd = true;
    FtpFault fault = FtpFault::None;
    size_t faultAfterBytes = 65536;
    // A folder below the top folder (made when missing) that the user may enter but not list.
    std::string unlistedFolder;
    // pyftpdlib only: the bytes a name may have, as on a file system with shorter names than the
    // one below; longer names are refused "550 File name too long." (0: that one's own 255).
    size_t nameMax = 0;
    // pyftpdlib only: names that start with a dot are refused, as some servers refuse hidden files.
    bool refuseHiddenNames = false;
    // pyftpdlib only: the server's top folder (made when missing) in place of a fresh one, such as a
    // folder on another disk, whose file system then decides which names are alike.
    std::filesystem::path root;
    // The server may not override file permissions, as no account but root may: a folder of mode
    // 0555 then takes no new file, while a writable file in it can be written, also when the tests
    // run as root (the server is started without that power).
    bool permissionsBind = false;
};

class FtpServerFixture {
public:
    explicit FtpServerFixture(const FtpServerOptions& options = FtpServerOptions());
    ~FtpServerFixture();
    FtpServerFixture(const FtpServerFixture&) = delete;
    FtpServerFixture& operator=(const FtpServerFixture&) = delete;

    static const char* Host() { return "127.0.0.1"; }
    int Port() const { return m_port; }
    static const char* User() { return "alice"; }
    // Recognisable, so a test can search any text for it.
    static const char* Password() { return "Pw-Tangerine-7319"; }
    FtpServerKind Kind() const { return m_kind; }
    // The login name and password of this server's user (User() and Password() for pyftpdlib).
    const char* LoginName() const { return m_kind == FtpServerKind::Vsftpd ? "anonymous" : User(); }
    const std::string& LoginPassword() const { return m_password; }
    // That user's working folder after login, on disk and as the server names it.
    std::filesystem::path Home() const { return m_kind == FtpServerKind::Vsftpd ? m_root : UserHome(); }
    std::string HomeOnServer() const { return m_kind == FtpServerKind::Vsftpd ? m_root.string() : UserHomeOnServer(); }
    // What the server calls the path below Root() that starts with "/".
    std::string OnServer(const std::string& path) const
    {
        return m_kind == FtpServerKind::Vsftpd ? m_root.string() + path : path;
    }

    // The server's top folder, "/" on the server.
    const std::filesystem::path& Root() const { return m_root; }
    // The user's working folder after login, on disk and as the server names it.
    std::filesystem::path UserHome() const { return m_root / "home" / User(); }
    static std::string UserHomeOnServer() { return std::string("/home/") + User(); }
    // The folder the anonymous user sees as "/".
    const std::filesystem::path& AnonymousRoot() const { return m_anonymousRoot; }
    // What the server wrote to its error stream so far.
    std::string ServerLog() const;
    // Kills the server and every session it holds open at once, as when its machine dies.
    void Kill();

private:
    void StartPyftpdlib(const FtpServerOptions& options);
    void StartVsftpd(bool permissionsBind);
    void Stop();

    FtpServerKind m_kind;
    std::string m_password;
    TempDir m_dir;
    std::filesystem::path m_root;
    std::filesystem::path m_anonymousRoot;
    pid_t m_pid = -1;
    int m_stdin = -1; // closing it ends the server
    int m_port = 0;
};
