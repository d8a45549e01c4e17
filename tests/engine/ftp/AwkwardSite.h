#pragma once
// A three-level tree of awkward names for listing tests: blanks, "#", "%", UTF-8, a leading "-"
// and a folder name with a dot, with old and recent times, so that LIST's two date forms show.

#include "support/TempHome.h"
#include "support/UtcTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

struct AwkwardEntry {
    std::string path;  // below the folder, "/" at the end for a folder
    std::string title; // the name without its last extension
    size_t size;
    time_t when;

    bool IsFolder() const { return path.back() == '/'; }
    // The entry's own name.
    std::string Name() const
    {
        const std::string bare = IsFolder() ? path.substr(0, path.size() - 1) : path;
        return std::filesystem::path(bare).filename().string();
    }
};

class AwkwardSite {
public:
    AwkwardSite()
        : m_old(time_t(UtcSeconds("2021-06-15 10:20:30"))),
          // Recent enough for LIST to print the time of day; the seconds show what LIST leaves out.
          m_recent((time(nullptr) - 7200) / 60 * 60 + 30)
    {
        entries = {
            {"top.txt", "top", 1, m_recent},
            {"-lead.txt", "-lead", 2, m_old},
            {"a b/", "a b", 0, m_recent},
            {"a b/x y#1%2.txt", "x y#1%2", 3, m_old},
            {"a b/c#d%e.f/", "c#d%e", 0, m_old},
            {"a b/c#d%e.f/\xc3\xbc \xc3\xb1/", "\xc3\xbc \xc3\xb1", 0, m_recent},
            {"a b/c#d%e.f/\xc3\xbc \xc3\xb1/-\xc3\x9c" "ber 100%.txt", "-\xc3\x9c" "ber 100%", 5, m_old},
        };
    }

    // Makes the entries below the folder, with their times.
    void Create(const std::filesystem::path& folder) const
    {
        for (const AwkwardEntry& entry : entries) {
            if (entry.IsFolder())
                std::filesystem::create_directories(folder / entry.path);
            else
                WriteTextFile(folder / entry.path, std::string(entry.size, 'x'));
        }
        for (const AwkwardEntry& entry : entries) {
            const std::filesystem::path path = folder / entry.path;
            const timespec times[2] = {{entry.when, 0}, {entry.when, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
        }
    }

    // MLSD gives the second; LIST the minute of a recent entry and the day of an old one.
    time_t ListedTime(const AwkwardEntry& entry, bool mlsd) const
    {
        if (mlsd)
            return entry.when;
        return entry.when == m_old ? time_t(UtcSeconds("2021-06-15 00:00:00")) : entry.when - 30;
    }

    std::vector<AwkwardEntry> entries;

private:
    time_t m_old;
    time_t m_recent;
};
