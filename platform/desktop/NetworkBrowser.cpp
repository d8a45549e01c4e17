/*
 * Lists the network neighbourhood from the shares ListKnownShares reports. With no start it
 * gathers each distinct server; with a "\\server" start it gathers that server's distinct shares.
 * Both levels drop duplicates without regard to case, keeping the first spelling, are sorted with
 * LessNoCase and become NetResource records. NetworkBrowser hands out the browser
 * SetNetworkBrowser installed, or a function-static default, reading the pointer under a mutex.
 */
#include "platform/desktop/NetworkBrowser.h"

#include "platform/desktop/ShareResolver.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <mutex>

namespace quillon {
namespace {

std::mutex g_browserMutex;
INetworkBrowser* g_browser = nullptr;

// The server a remote name "\\server" names; FALSE for anything else (a share is no container).
bool ParseServerName(const std::string& remoteName, std::string& server)
{
    // At least one character must follow the two backslashes: "\\" alone is refused, "\\fs1" is
    // accepted.
    if (remoteName.size() < 3 || remoteName[0] != '\\' || remoteName[1] != '\\')
        return false;
    server = remoteName.substr(2);
    // Trailing separators are dropped, so "\\fs1\" and "\\fs1" name the same server.
    while (!server.empty() && (server.back() == '\\' || server.back() == '/'))
        server.pop_back();
    return IsValidShareComponent(server);
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    const std::string lowerA = ToLowerAscii(a);
    const std::string lowerB = ToLowerAscii(b);
    // Ties after lowering are broken by exact comparison, so the order is total: "Docs" and "docs"
    // are equal lowered, and "Docs" sorts first by byte value.
    return lowerA != lowerB ? lowerA < lowerB : a < b;
}

} // namespace

INetworkBrowser& NetworkBrowser()
{
    static CShareNetworkBrowser defaultBrowser;
    std::lock_guard<std::mutex> lock(g_browserMutex);
    // The mutex guards only the pointer read; the returned reference is used after it is released,
    // so an installed browser must outlive its use.
    return g_browser ? *g_browser : defaultBrowser;
}

void SetNetworkBrowser(INetworkBrowser* browser)
{
    std::lock_guard<std::mutex> lock(g_browserMutex);
    g_browser = browser;
}

bool CShareNetworkBrowser::Enumerate(const NetResource* start, std::vector<NetResource>& resources)
{
    resources.clear();
    std::string server;
    // A start that is no server (a share, or a malformed name) lists nothing, as resources was
    // already cleared.
    if (start && !ParseServerName(start->remoteName, server))
        return false;

    const std::vector<KnownShare> known = ListKnownShares();
    if (!start) {
        std::vector<std::string> servers;
        for (const KnownShare& share : known) {
            const auto sameServer = [&](const std::string& name) {
                return EqualsNoCaseAscii(name, share.name.server);
            };
            // A linear search keeps the first spelling: "FS1" then "fs1" yields only "FS1".
            const bool seen = std::any_of(servers.begin(), servers.end(), sameServer);
            if (!seen)
                servers.push_back(share.name.server);
        }
        std::sort(servers.begin(), servers.end(), LessNoCase);
        for (const std::string& name : servers) {
            NetResource resource;
            resource.scope = kResourceScopeGlobalNet;
            resource.type = kResourceTypeAny;
            resource.displayType = kResourceDisplayTypeServer;
            resource.usage = kResourceUsageContainer;
            resource.remoteName = "\\\\" + name;
            resource.provider = kNetworkProviderName;
            resources.push_back(std::move(resource));
        }
        return true;
    }

    // Pointers into known, which lives until the function returns.
    std::vector<const KnownShare*> shares;
    for (const KnownShare& share : known) {
        if (!EqualsNoCaseAscii(share.name.server, server))
            continue;
        const bool seen = std::any_of(shares.begin(), shares.end(), [&](const KnownShare* other) {
            return EqualsNoCaseAscii(other->name.share, share.name.share);
        });
        if (!seen)
            shares.push_back(&share);
    }
    std::sort(shares.begin(), shares.end(), [](const KnownShare* a, const KnownShare* b) {
        return LessNoCase(a->name.share, b->name.share);
    });
    for (const KnownShare* share : shares) {
        NetResource resource;
        resource.scope = kResourceScopeGlobalNet;
        resource.type = kResourceTypeDisk;
        resource.displayType = kResourceDisplayTypeShare;
        resource.usage = kResourceUsageConnectable;
        // The mount folder of the first source that knew this share.
        resource.localName = share->folder;
        // The server as the caller spelled it, so a share's name continues its parent's.
        resource.remoteName = "\\\\" + server + "\\" + share->name.share;
        resource.provider = kNetworkProviderName;
        resources.push_back(std::move(resource));
    }
    return true;
}

} // namespace quillon
