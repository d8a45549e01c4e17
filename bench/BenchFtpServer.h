#pragma once
// The pyftpdlib server of the tests on 127.0.0.1, serving a folder for the FTP rows; it ends when
// its standard input closes. Its password is made for the run and reaches curl through a netrc file
// that only the user can read.

#include "engine/job/TansPoint.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class BenchFtpServer {
public:
    // Serves root (the user's home below it); the netrc file and the anonymous folder go beside it.
    explicit BenchFtpServer(const std::filesystem::path& root);
    ~BenchFtpServer() { Stop(); }
    BenchFtpServer(const BenchFtpServer&) = delete;
    BenchFtpServer& operator=(const BenchFtpServer&) = delete;

    // A transfer point on the server's folder.
    CTansPoint Site(const std::string& remote) const;
    // curl on the same server, the path taken from the server's top folder.
    std::vector<std::string> Curl(const std::vector<std::string>& what, const std::string& remote) const;
    const std::filesystem::path& Root() const { return m_root; }
    int Port() const { return m_port; }
    const std::string& User() const { return m_user; }
    const std::string& Password() const { return m_password; }

private:
    void Stop();

    std::filesystem::path m_root;
    std::filesystem::path m_netrc;
    std::string m_user = "bench";
    std::string m_password;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};
