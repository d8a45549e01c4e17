#pragma once
// A small disk of its own for one test: a tmpfs of the given size mounted on a fresh folder and
// detached again at the end. Mounting needs root (or the right to mount); a test that cannot have
// one skips.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& folder, size_t bytes) : m_folder(folder)
    {
        std::filesystem::create_directories(folder);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            m_mounted = true;
        else
            m_error = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool IsMounted() const { return m_mounted; }
    const std::string& GetError() const { return m_error; }
    const std::filesystem::path& Path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_error;
};
