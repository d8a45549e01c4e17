#pragma once
// Test programs never mount a network share: a file share path that nothing resolves would make
// the resolver start "gio mount", which may reach the network. Every test executable that
// includes this header (any of its files) starts with a mounter that refuses at once, and a test
// that wants a mounter of its own installs it with ScopedShareMounter.
//
// A test that maps a share to a folder of its own gives the resolver a mount table that names the
// folder (FakeMountTable): the resolver takes a mapped folder only while something is mounted
// there, and a test cannot mount without root.

#include "platform/desktop/ShareResolver.h"
#include "support/TempHome.h"

#include <initializer_list>
#include <string>
#include <utility>

inline bool RefuseShareMount(const std::string&, std::string& error)
{
    error = "mounting is off in tests";
    return false;
}

inline const bool g_shareMountsOffInTests = [] {
    quillon::SetShareMountLauncher(RefuseShareMount);
    return true;
}();

class ScopedShareMounter {
public:
    explicit ScopedShareMounter(quillon::ShareMountLauncher launcher)
    {
        quillon::SetShareMountLauncher(std::move(launcher));
    }
    ~ScopedShareMounter() { quillon::SetShareMountLauncher(RefuseShareMount); }
    ScopedShareMounter(const ScopedShareMounter&) = delete;
    ScopedShareMounter& operator=(const ScopedShareMounter&) = delete;
};

// One mount-table line: device, folder and type, blanks and backslashes escaped as the kernel
// writes them.
inline std::string MountLine(const std::string& type, const std::string& folder,
    const std::string& device = "tmpfs")
{
    auto escape = [](const std::string& field) {
        std::string out;
        for (const char c : field) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
                static const char kOctal[] = "01234567";
                const unsigned char byte = static_cast<unsigned char>(c);
                out += '\\';
                out += kOctal[(byte >> 6) & 7];
                out += kOctal[(byte >> 3) & 7];
                out += kOctal[byte & 7];
            } else {
                out += c;
            }
        }
        return out;
    };
    return escape(device) + " " + escape(folder) + " " + type + " rw 0 0\n";
}

// Points the resolver at a mount table of the test's own for the length of a scope.
class FakeMountTable {
public:
    explicit FakeMountTable(const std::string& text)
    {
        WriteTextFile(m_dir.Path() / "mounts", text);
        quillon::SetMountTableForTesting((m_dir.Path() / "mounts").string());
    }
    // A table that names each folder as a mounted tmpfs, after the lines given.
    FakeMountTable(std::initializer_list<std::string> mountedFolders, const std::string& text = "")
        : FakeMountTable(Lines(mountedFolders, text))
    {
    }
    ~FakeMountTable() { quillon::SetMountTableForTesting(std::string()); }
    FakeMountTable(const FakeMountTable&) = delete;
    FakeMountTable& operator=(const FakeMountTable&) = delete;

private:
    static std::string Lines(std::initializer_list<std::string> folders, std::string text)
    {
        for (const std::string& folder : folders)
            text += MountLine("tmpfs", folder);
        return text;
    }

    TempDir m_dir;
};
