#pragma once
// Independent readers of the archives the tests write: Info-ZIP's `unzip -t` and `zipinfo -v`,
// 7-Zip's `7z t`, libarchive's `bsdtar -tf` and Python's zipfile through zipcheck.py. Each is started without a shell and its output kept.

#include "platform/text/StrUtil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

struct CommandResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs the program (looked up on PATH unless it holds a "/") with its output caught.
inline CommandResult RunCommand(std::vector<std::string> args)
{
    CommandResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0)
                result.output.append(buffer, static_cast<size_t>(got));
        }
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    }
    close(pipeFds[0]);
    return result;
}

// `unzip -t` with or without a password ("-P" is given only when one is passed).
inline CommandResult UnzipTest(const std::filesystem::path& archive, const std::string& password = "")
{
    std::vector<std::string> args = {"unzip", "-t"};
    if (!password.empty()) {
        args.push_back("-P");
        args.push_back(password);
    }
    args.push_back(archive.string());
    return RunCommand(args);
}

// `7z t`; the password is always given, so that 7-Zip never waits for one on its input.
inline CommandResult SevenZipTest(const std::filesystem::path& archive, const std::string& password = "")
{
    return RunCommand({"7z", "t", "-p" + password, archive.string()});
}

// `bsdtar -tf`: lists the entries, reading every header.
inline CommandResult BsdtarList(const std::filesystem::path& archive)
{
    return RunCommand({"bsdtar", "-tf", archive.string()});
}

inline CommandResult ZipInfo(const std::filesystem::path& archive)
{
    return RunCommand({"zipinfo", "-v", archive.string()});
}

// zipfile's view of the archive; contents are compared with the files named for the entries.
inline CommandResult PythonZipCheck(const std::filesystem::path& archive, const std::string& password,
    const std::map<std::string, std::filesystem::path>& contents = {}, const std::vector<std::string>& flags = {})
{
    std::vector<std::string> args = {"/usr/bin/python3", QUILLON_SOURCE_DIR "/tests/engine/zip/zipcheck.py",
        archive.string()};
    if (!password.empty()) {
        args.push_back("--password");
        args.push_back(password);
    }
    args.insert(args.end(), flags.begin(), flags.end());
    for (const auto& [name, path] : contents)
        args.push_back(name + "=" + path.string());
    return RunCommand(args);
}

// The lines of a text that begin with the prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string_view line : quillon::SplitLines(text)) {
        if (line.substr(0, prefix.size()) == prefix)
            lines.emplace_back(line);
    }
    return lines;
}
