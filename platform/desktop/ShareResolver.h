#pragma once
// Network share paths ("\\server\share\dir") have no meaning to the local file system; every file
// operation on one first asks this resolver for the local folder where the share is mounted.
//
// A share is looked up, in this order, in
//   1. the share map of the settings store: program key "Parvelle" (both programs read it),
//      section "NetworkShares", one value per share, "\\server\share" = an absolute local folder
//      (taken only while something is mounted there: the mount table names the folder, or it
//      lies on another device than its parent; the empty mount point of an absent disk is passed
//      over, so our files never fill the local disk in its place);
//   2. the CIFS (smb3) mounts of the mount table (/proc/self/mounts), device "//server/share";
//   3. the GVfs mounts "smb-share:server=...,share=..." under $XDG_RUNTIME_DIR/gvfs.
// Server and share names compare case-insensitively (ASCII), as SMB names do.
//
// Connecting a share resolves it and, when nothing is mounted, asks GVfs to mount
// smb://server/share with "gio mount" (argument vector, no shell, no terminal, output discarded,
// time-limited), then resolves again.

#include <functional>
#include <string>
#include <vector>

namespace quillon {

constexpr const char* kShareMapProgramKey = "Parvelle";
constexpr const char* kShareMapSection = "NetworkShares";
// How long one "gio mount" may take before it is killed: an SMB server that does not answer
// keeps it waiting far longer.
constexpr int kShareMountTimeLimitMs = 30000;
// After a mount attempt failed, the share is not tried again for this long: a transfer asks for
// every file, and each attempt at an unreachable server could cost the whole time limit.
constexpr int kShareMountRetryDelayMs = 60000;

struct ShareName {
    std::string server;
    std::string share;
};

// TRUE for a usable server or share name: not empty, not "." or "..", no "/", "\", NUL or other
// control character. Checked before a name goes into a URL, a path or a command.
bool IsValidShareComponent(const std::string& name);

// Splits "\\server\share\rest..." ("\" or "/" between the parts after the leading two
// backslashes). The rest keeps its non-empty parts without "."; a ".." part, a NUL byte or an
// invalid server or share name fails with a reason in error. trailingSeparator tells whether the
// text ended in a separator.
bool ParseSharePath(const std::string& uncPath, ShareName& name, std::vector<std::string>& rest,
    bool& trailingSeparator, std::string& error);

// "\\server\share".
std::string ShareRemoteName(const ShareName& name);
// "smb://server/share" with both names percent-encoded (only unreserved characters kept).
std::string ShareUrl(const ShareName& name);

// Where a share was found.
enum class ShareSource { kSettings, kCifs, kGvfs };

struct KnownShare {
    ShareName name;
    std::string folder; // absolute local folder
    ShareSource source = ShareSource::kSettings;
};

// Every share the three sources know, in lookup order (settings, CIFS, GVfs; each in its own
// order). Invalid entries are left out.
std::vector<KnownShare> ListKnownShares();

// Looks the share up without mounting anything; FALSE when no source knows it.
bool LookupShareFolder(const ShareName& name, std::string& folder);

// Connects the share of a share path (lookup, else mount and lookup again) and gives the local
// path of the whole text. FALSE with a reason in error when the text is no valid share path or
// the share cannot be had; nothing is touched on the file system then.
bool ConnectShare(const std::string& uncPath, std::string& localPath, std::string& error);

// The form the file operations use: ConnectShare without the reason.
bool ResolveSharePath(const std::string& uncPath, std::string& localPath);

// Asks the system to mount a share URL; TRUE when the mounter reported success. The reason of a
// failure goes into error; the mounter's own output is never kept (it can echo credentials).
using ShareMountLauncher = std::function<bool(const std::string& url, std::string& error)>;

// Replaces the mounter (tests never mount for real); an empty function restores "gio mount".
// Also forgets earlier failed attempts.
void SetShareMountLauncher(ShareMountLauncher launcher);

// The default mounter: "gio mount <url>" through RunQuietly with kShareMountTimeLimitMs.
bool LaunchGioMount(const std::string& url, std::string& error);

// Tests only: the mount table to read instead of /proc/self/mounts (empty restores it).
void SetMountTableForTesting(const std::string& path);

// The mount table's escape: "\" and three octal digits stand for one byte (\040 a blank).
std::string UnescapeMountField(const std::string& field);
// Server and share of a GVfs folder name "smb-share:[domain=..,]server=..,share=..[,user=..]"
// (values percent-encoded); FALSE for any other name.
bool ParseGvfsShareFolder(const std::string& folderName, ShareName& name);

} // namespace quillon
