/*
 * Turns a network share name into the local folder where it is mounted. It first gathers every
 * known share from three sources, in order: the settings store's share map, the CIFS lines of the
 * mount table, and the GVfs runtime folder. The first match wins, and a settings entry counts only
 * while something is mounted on its folder. ConnectShare parses the path and looks the share up.
 * If that fails, it runs the mount launcher (or "gio mount"), polls for the folder, and remembers
 * failed shares so they are not retried too soon. The launcher, the mount table override and the
 * failure times live in one lazily built state under a single mutex.
 */
#include "platform/desktop/ShareResolver.h"

#include "platform/process/ChildProcess.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// Used whenever no test override is set; an empty override also falls back to it.
constexpr const char* kDefaultMountTable = "/proc/self/mounts";
// gio mount returns once GVfs has the mount; its FUSE folder may appear a moment later.
constexpr int kMountAppearWaitMs = 2000;

// Built on first use, so that a mounter installed while a program's statics are made (a test
// program does that) finds it ready.
struct ResolverState {
    // Guards all three other fields. It is held only briefly and is never held during a file read
    // or a mount.
    std::mutex mutex;
    // Empty means ConnectShare calls LaunchGioMount.
    ShareMountLauncher launcher;
    std::string mountTable;
    // Shares whose mount failed, by lower-cased "server\share", with the time of the failure.
    std::map<std::string, Clock::time_point> failedMounts;
};

// A function-local static, so it is constructed on the first call (thread-safe since C++11) rather
// than at static-initialization time.
ResolverState& State()
{
    static ResolverState state;
    return state;
}

// For example, "Srv" and "Docs" give "srv\docs". A valid component cannot hold a backslash, so two
// different shares never share a key.
std::string ShareKey(const ShareName& name)
{
    return ToLowerAscii(name.server) + "\\" + ToLowerAscii(name.share);
}

bool SameShare(const ShareName& a, const ShareName& b)
{
    return EqualsNoCaseAscii(a.server, b.server) && EqualsNoCaseAscii(a.share, b.share);
}

// A "%" followed by two hex digits becomes one byte, so "a%20b" gives "a b". A "%" without two hex
// digits after it, as in "%zz" or a final "%4", is copied unchanged.
std::string PercentDecode(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Every byte outside A-Z, a-z, 0-9 and "-._~" becomes %XX with upper-case hex. For example, a
// blank gives "%20" and a UTF-8 "é" gives "%C3%A9", so no "/", "?", "#" or "@" can reach the URL
// raw.
std::string PercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string result;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            result += c;
        } else {
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0xF];
        }
    }
    return result;
}

// A mapped or mounted folder without its final separators ("/" stays "/").
std::string CleanFolder(std::string folder)
{
    // For example, "/mnt/x//" gives "/mnt/x", and "///" shrinks to "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string MountTablePath()
{
    ResolverState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Returns a copy, so the lock is released before the file is read.
    return state.mountTable.empty() ? std::string(kDefaultMountTable) : state.mountTable;
}

// Keys must be exactly "\\server\share": a key with further parts is skipped, and "\\srv\sh\"
// passes because its empty part is dropped. Values are trimmed and must be absolute folders.
void AddSettingsShares(std::vector<KnownShare>& shares)
{
    const CSettingsStore store(kShareMapProgramKey);
    for (const auto& [key, value] : store.ReadSection(kShareMapSection)) {
        KnownShare known;
        std::vector<std::string> rest;
        bool trailing = false;
        std::string error;
        if (!ParseSharePath(key, known.name, rest, trailing, error) || !rest.empty())
            continue;
        const std::string folder = TrimAscii(value);
        if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string::npos)
            continue;
        known.folder = CleanFolder(folder);
        known.source = ShareSource::kSettings;
        shares.push_back(std::move(known));
    }
}

// "//server/share" (a final separator allowed); a mount of a folder below a share is no share.
bool ParseCifsDevice(const std::string& device, ShareName& name)
{
    // "//srv/share/" splits into srv, share and "". The trailing empty part is dropped, leaving
    // two parts. "//srv/share/sub" and "//srv//share" keep three parts and are rejected.
    if (device.size() < 2 || !IsPathSeparator(device[0]) || !IsPathSeparator(device[1]))
        return false;
    std::vector<std::string> parts;
    std::string part;
    // Running up to i == size pushes the last part, even when it is empty.
    for (size_t i = 2; i <= device.size(); ++i) {
        if (i == device.size() || IsPathSeparator(device[i])) {
            parts.push_back(part);
            part.clear();
        } else {
            part += device[i];
        }
    }
    while (parts.size() > 2 && parts.back().empty())
        parts.pop_back();
    if (parts.size() != 2)
        return false;
    name.server = parts[0];
    name.share = parts[1];
    return IsValidShareComponent(name.server) && IsValidShareComponent(name.share);
}

struct MountEntry {
    std::string device;
    std::string folder;
    std::string type;
};

// The device, folder and type of each line of the mount table, unescaped.
std::vector<MountEntry> ReadMountTable()
{
    std::vector<MountEntry> entries;
    std::string text;
    if (!ReadWholeFile(MountTablePath(), text))
        return entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Only the first three blank-separated fields (device, folder, type) are taken; the
        // options and numbers after them are ignored. A line with fewer than three fields is
        // skipped.
        while (start < line.size() && fields.size() < 3) {
            while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
                ++start;
            size_t end = start;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            if (end > start)
                fields.push_back(line.substr(start, end - start));
            start = end;
        }
        if (fields.size() == 3)
            entries.push_back({UnescapeMountField(fields[0]), UnescapeMountField(fields[1]), fields[2]});
    }
    return entries;
}

// TRUE when something is mounted on the folder: the mount table names it, or it lies on another
// device than its parent. The empty folder an absent disk leaves behind is neither, and whatever
// were written there would fill the local disk instead of the share.
bool IsMountPoint(const std::string& folder, const std::vector<MountEntry>& mounts)
{
    // The mount table names folders without links, as the kernel sees them.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
    // A folder that is missing or unreachable cannot be resolved, so it is treated as not mounted.
    if (!real)
        return false;
    const std::string path = real.get();
    struct stat self {};
    struct stat parent {};
    if (stat(path.c_str(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    // The table folders are already unescaped. Only their trailing slashes are trimmed before
    // comparing them with the resolved path.
    for (const MountEntry& entry : mounts)
        if (!entry.folder.empty() && entry.folder.front() == '/' && CleanFolder(entry.folder) == path)
            return true;
    // The parent being on another device catches mounts the table check missed. A bind mount on
    // the same device is found only by the table check.
    return stat((path + "/..").c_str(), &parent) == 0 && parent.st_dev != self.st_dev;
}

void AddCifsShares(std::vector<KnownShare>& shares, const std::vector<MountEntry>& mounts)
{
    for (const MountEntry& entry : mounts) {
        // Other file system types, including GVfs's FUSE mount, are never taken as CIFS shares.
        if (entry.type != "cifs" && entry.type != "smb3")
            continue;
        KnownShare known;
        if (!ParseCifsDevice(entry.device, known.name))
            continue;
        if (entry.folder.empty() || entry.folder.front() != '/')
            continue;
        known.folder = CleanFolder(entry.folder);
        known.source = ShareSource::kCifs;
        shares.push_back(std::move(known));
    }
}

// The deleter lets closedir run on every return from AddGvfsShares.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// GVfs keeps its FUSE view of the user's mounts in the runtime folder.
std::string GvfsFolder()
{
    // A missing or relative runtime folder means no GVfs shares are listed.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::string();
    return CleanFolder(runtime) + "/gvfs";
}

void AddGvfsShares(std::vector<KnownShare>& shares)
{
    const std::string folder = GvfsFolder();
    if (folder.empty())
        return;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return;
    std::vector<std::string> names;
    // readdir also gives "." and "..", which fail the prefix check. Sorting makes the order
    // stable, and the order matters because lookup takes the first match.
    while (const dirent* entry = readdir(dir.get()))
        names.emplace_back(entry->d_name);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        KnownShare known;
        if (!ParseGvfsShareFolder(name, known.name))
            continue;
        known.folder = folder + "/" + name;
        known.source = ShareSource::kGvfs;
        shares.push_back(std::move(known));
    }
}

// The order sets precedence: settings over CIFS over GVfs. Duplicates are kept, so later ones act
// only as fallbacks.
std::vector<KnownShare> KnownShares(const std::vector<MountEntry>& mounts)
{
    std::vector<KnownShare> shares;
    AddSettingsShares(shares);
    AddCifsShares(shares, mounts);
    AddGvfsShares(shares);
    return shares;
}

// A failure older than kShareMountRetryDelayMs is erased when read. For example, with a failure at
// time t, a call at t+30 s answers TRUE and a call at t+61 s erases the entry and answers FALSE.
bool RecentlyFailed(const ShareName& name)
{
    ResolverState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.failedMounts.find(ShareKey(name));
    if (found == state.failedMounts.end())
        return false;
    if (Clock::now() - found->second < std::chrono::milliseconds(kShareMountRetryDelayMs))
        return true;
    state.failedMounts.erase(found);
    return false;
}

// A success erases the share's entry, so a later failure starts a fresh delay.
void RememberMount(const ShareName& name, bool failed)
{
    ResolverState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (failed)
        state.failedMounts[ShareKey(name)] = Clock::now();
    else
        state.failedMounts.erase(ShareKey(name));
}

// For example, "/mnt/s" with {"a","b"} and a trailing separator gives "/mnt/s/a/b/". With folder
// "/", no "//" is produced.
std::string JoinLocalPath(const std::string& folder, const std::vector<std::string>& rest,
    bool trailingSeparator)
{
    std::string path = folder;
    for (const std::string& part : rest) {
        if (path.empty() || path.back() != '/')
            path += '/';
        path += part;
    }
    if (trailingSeparator && (path.empty() || path.back() != '/'))
        path += '/';
    return path;
}

} // namespace

// Bytes 0x80 and above pass, so UTF-8 names are accepted.
bool IsValidShareComponent(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

bool ParseSharePath(const std::string& uncPath, ShareName& name, std::vector<std::string>& rest,
    bool& trailingSeparator, std::string& error)
{
    // All outputs are reset first, so a failure leaves them empty apart from the error.
    name = ShareName();
    rest.clear();
    trailingSeparator = false;
    error.clear();
    // The text must begin with two backslashes; after them, either separator splits the parts.
    if (uncPath.size() < 2 || uncPath[0] != '\\' || uncPath[1] != '\\') {
        error = "Not a network share path";
        return false;
    }
    if (uncPath.find('\0') != std::string::npos) {
        error = "The network share path holds a NUL byte";
        return false;
    }
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 2; i <= uncPath.size(); ++i) {
        if (i == uncPath.size() || IsPathSeparator(uncPath[i])) {
            parts.push_back(part);
            part.clear();
        } else {
            part += uncPath[i];
        }
    }
    // "\\srv\sh\" yields three parts (the last empty), so this is TRUE and the result ends in "/".
    // "\\srv\sh" yields two parts, so it is FALSE.
    trailingSeparator = IsPathSeparator(uncPath.back()) && parts.size() > 2;
    // Server and share stand right after the leading backslashes and one separator: an empty
    // name in either place is a malformed path, not one to guess at.
    if (parts.size() < 2 || !IsValidShareComponent(parts[0]) || !IsValidShareComponent(parts[1])) {
        error = "The network share path has no valid server and share name";
        return false;
    }
    name.server = parts[0];
    name.share = parts[1];
    for (size_t i = 2; i < parts.size(); ++i) {
        // Doubled separators and "." parts drop out, so "\\s\sh\a\\.\b" gives rest {a,b}.
        if (parts[i].empty() || parts[i] == ".")
            continue;
        // The rest of the path must stay inside the share's folder.
        if (parts[i] == "..") {
            error = "The network share path leaves its share with \"..\"";
            return false;
        }
        rest.push_back(parts[i]);
    }
    return true;
}

std::string ShareRemoteName(const ShareName& name)
{
    return "\\\\" + name.server + "\\" + name.share;
}

std::string ShareUrl(const ShareName& name)
{
    // Percent-encoding keeps both names a single URL component each.
    return "smb://" + PercentEncode(name.server) + "/" + PercentEncode(name.share);
}

std::string UnescapeMountField(const std::string& field)
{
    std::string result;
    for (size_t i = 0; i < field.size(); ++i) {
        // The check i + 3 < size requires all three digits to be present. A first digit of at most
        // 3 keeps the value within one byte, so "\040" gives 32 (a blank) and "\134" gives 92 (a
        // backslash).
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                result += char((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        result += field[i];
    }
    return result;
}

bool ParseGvfsShareFolder(const std::string& folderName, ShareName& name)
{
    name = ShareName();
    static const std::string kPrefix = "smb-share:";
    if (folderName.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    const std::string fields = folderName.substr(kPrefix.size());
    size_t start = 0;
    bool haveServer = false, haveShare = false;
    // Using <= handles the last field; the loop ends when start passes the end. Fields without "="
    // and keys other than server and share are ignored, and a repeated key keeps its last value.
    while (start <= fields.size()) {
        size_t end = fields.find(',', start);
        if (end == std::string::npos)
            end = fields.size();
        const std::string pair = fields.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos) {
            const std::string key = pair.substr(0, equals);
            // Values are decoded before validation, so a "%2F" that decodes to "/" is rejected.
            const std::string value = PercentDecode(pair.substr(equals + 1));
            if (key == "server") {
                name.server = value;
                haveServer = true;
            } else if (key == "share") {
                name.share = value;
                haveShare = true;
            }
        }
        start = end + 1;
    }
    return haveServer && haveShare && IsValidShareComponent(name.server)
        && IsValidShareComponent(name.share);
}

// Nothing is cached: each call rereads the settings, the mount table and the GVfs folder.
std::vector<KnownShare> ListKnownShares()
{
    return KnownShares(ReadMountTable());
}

bool LookupShareFolder(const ShareName& name, std::string& folder)
{
    folder.clear();
    // The table is read once and used both to list CIFS shares and to check settings folders.
    const std::vector<MountEntry> mounts = ReadMountTable();
    for (const KnownShare& known : KnownShares(mounts)) {
        if (!SameShare(known.name, name))
            continue;
        // An unmounted settings folder is passed over, so a CIFS or GVfs mount of the same share
        // can still match.
        if (known.source == ShareSource::kSettings && !IsMountPoint(known.folder, mounts))
            continue;
        folder = known.folder;
        return true;
    }
    return false;
}

bool ConnectShare(const std::string& uncPath, std::string& localPath, std::string& error)
{
    localPath.clear();
    ShareName name;
    std::vector<std::string> rest;
    bool trailing = false;
    if (!ParseSharePath(uncPath, name, rest, trailing, error))
        return false;

    std::string folder;
    if (!LookupShareFolder(name, folder)) {
        const std::string remote = ShareRemoteName(name);
        // A recent failure is reported without launching, so a transfer of many files waits on an
        // unreachable server at most once per delay.
        if (RecentlyFailed(name)) {
            error = "The network share " + remote + " could not be mounted a moment ago";
            return false;
        }
        // The launcher is copied under the lock and called outside it, so a slow mount blocks no
        // other resolver call and is unaffected by a concurrent SetShareMountLauncher.
        ShareMountLauncher launcher;
        {
            ResolverState& state = State();
            std::lock_guard<std::mutex> lock(state.mutex);
            launcher = state.launcher;
        }
        std::string reason;
        const bool launched =
            launcher ? launcher(ShareUrl(name), reason) : LaunchGioMount(ShareUrl(name), reason);
        // The share is looked up even when the launch failed, because the share may have been
        // mounted by other means meanwhile.
        bool found = LookupShareFolder(name, folder);
        if (!found && launched) {
            // Polls every 100 ms for up to kMountAppearWaitMs, and only after a reported success.
            const auto deadline = Clock::now() + std::chrono::milliseconds(kMountAppearWaitMs);
            while (!found && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                found = LookupShareFolder(name, folder);
            }
        }
        // Any failure, whether from the launch or from the folder not appearing, starts the retry
        // delay.
        RememberMount(name, !found);
        if (!found) {
            error = "The network share " + remote + " is not mounted and could not be mounted";
            if (!reason.empty())
                error += ": " + reason;
            else if (launched)
                error += ": the mount did not appear";
            return false;
        }
    }
    localPath = JoinLocalPath(folder, rest, trailing);
    error.clear();
    return true;
}

bool ResolveSharePath(const std::string& uncPath, std::string& localPath)
{
    std::string error;
    return ConnectShare(uncPath, localPath, error);
}

void SetShareMountLauncher(ShareMountLauncher launcher)
{
    ResolverState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.launcher = std::move(launcher);
    // Clearing the failures lets a newly set launcher be tried at once instead of waiting out the
    // delay.
    state.failedMounts.clear();
}

bool LaunchGioMount(const std::string& url, std::string& error)
{
    std::string reason;
    if (RunQuietly({"gio", "mount", url}, kShareMountTimeLimitMs, reason))
        return true;
    error = "gio mount " + reason;
    return false;
}

void SetMountTableForTesting(const std::string& path)
{
    ResolverState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // An empty path makes MountTablePath fall back to kDefaultMountTable.
    state.mountTable = path;
}

} // namespace quillon
