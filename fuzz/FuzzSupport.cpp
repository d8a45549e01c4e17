/*
 * Support for the fuzz targets. On first use, PrivateHome creates a temporary directory and points
 * HOME and the XDG variables into it, so runs read and write only there; the directory is removed
 * at normal exit. The other helpers write test files, fix a time zone that has daylight saving,
 * render bytes for messages, and report a broken property by printing it and aborting.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quillon::fuzz {
namespace {

namespace fs = std::filesystem;

struct HomeFolder {
    std::string root;

    HomeFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
        // mkdtemp replaces the Xs in place, so root gets the name actually created; without a
        // private home the run cannot go on.
        if (!mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot make a private home");
            std::abort();
        }
        root = pattern;
        const std::string home = root + "/home";
        const std::string runtime = root + "/run";
        fs::create_directories(home + "/.config");
        fs::create_directories(home + "/.local/share");
        fs::create_directories(runtime);
        // The runtime directory becomes owner-only, replacing whatever the umask gave.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // Unset, so no documents folder from the environment points outside the private home.
        unsetenv("XDG_DOCUMENTS_DIR");
    }

    ~HomeFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

} // namespace

const std::string& PrivateHome()
{
    // The function-local static is built once, on the first call, and destroyed at exit, which
    // removes the whole tree.
    static const HomeFolder folder;
    return folder.root;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream is checked after close, so a failure while flushing is caught as well.
    FUZZ_CHECK(out.good(), "cannot write " + path);
}

void UseDaylightSavingZone()
{
    // The lambda runs once per process; later calls only touch the flag.
    static const bool set = [] {
        // Central European time as a rule, so no time zone files are needed.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
        return true;
    }();
    (void)set;
}

std::string Printable(const std::string& text)
{
    constexpr size_t kShown = 300;
    std::string out;
    for (size_t i = 0; i < text.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A backslash is escaped too, so every escape in the output stands for exactly one byte: a
        // newline shows as \x0A.
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    // Only the first 300 bytes are shown, followed by the full length.
    if (text.size() > kShown)
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

void Fail(const char* condition, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "\n%s:%d: property broken: %s\n%s\n", file, line, condition,
        detail.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace quillon::fuzz
