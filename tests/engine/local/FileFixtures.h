#pragma once
// Small real files for the data file tests: contents, folder listings, a comparison by `cmp`, and
// the switches of the file layer put back after each test.

#include "model/tree/MFCObjNode.h"
#include "platform/files/FileCopy.h"
#include "platform/versions/ReplacementFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

inline std::string Bytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Every name in the folder and below it, relative, sorted: temporary files would show here.
inline std::vector<std::string> Tree(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// `cmp -s -- a b`, started without a shell: TRUE when both files hold the same bytes.
inline bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::vector<std::string> args = {"cmp", "-s", "--", a.string(), b.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "cmp", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file tree as a source lists one: a root node at the path, deleted with its nodes.
using FileTree = std::unique_ptr<CMFCObjNode, void (*)(CMFCObjNode*)>;
inline FileTree TreeAt(const std::string& rootPath)
{
    FileTree root(new CMFCObjNode("ROOT", 0), [](CMFCObjNode* node) { node->DeleteTree(); });
    root->GetLocation().SetPath(rootPath);
    return root;
}
// A node of the tree whose location is the path, whatever the path holds.
inline CMFCObjNode* AddNodeAt(CMFCObjNode& root, const std::string& name, const std::string& path)
{
    auto* node = static_cast<CMFCObjNode*>(root.AddChild(name));
    node->GetLocation().SetPath(path);
    return node;
}

// Puts the file layer's test switches back, whatever the test did.
struct FileLayerReset {
    ~FileLayerReset()
    {
        quillon::SetWriteFaultForTesting(nullptr);
        quillon::SetKernelCopyForTesting(true);
        quillon::SetBeforeRenameHookForTesting(nullptr);
        quillon::SetReadOpenFaultForTesting(nullptr);
    }
};

// A real limit on the size of files this process writes, with SIGXFSZ ignored so that a write past
// it fails with EFBIG instead of ending the process; both restored afterwards.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};
