/*
 * Checks that the share browser collects servers and shares from three sources: cifs lines in the
 * mount table, gvfs smb-share folders under the run folder of the temporary home, and the share
 * map in the settings store. It must merge names without regard to case, sort them and fill the
 * resource fields. It also checks that a fake browser installs itself as NetworkBrowser() while it
 * lives.
 */
#include "platform/desktop/NetworkBrowser.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/FakeNetworkBrowser.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace quillon;

TEST(NetworkBrowserTest, ListsServersThenSharesFromEverySource)
{
    TempHome home;
    TempDir tables;
    WriteTextFile(tables.Path() / "mounts",
        "//Beta/Docs /mnt/docs cifs rw 0 0\n//alpha/PUB /mnt/pub-cifs cifs rw 0 0\n");
    // Points the browser at this mount table; the empty string at the end restores the default for
    // later tests.
    SetMountTableForTesting((tables.Path() / "mounts").string());
    fs::create_directories(home.Path() / "run" / "gvfs" / "smb-share:server=gamma,share=media");
    fs::create_directories(home.Path() / "run" / "gvfs" / "smb-share:server=alpha,share=backup");
    CSettingsStore store(kShareMapProgramKey);
    // The map names the server "Alpha" in capitals, while the mount table and gvfs spell it
    // "alpha".
    ASSERT_TRUE(store.Write(kShareMapSection, "\\\\Alpha\\pub", "/srv/pub"));

    CShareNetworkBrowser browser;
    std::vector<NetResource> servers;
    ASSERT_TRUE(browser.Enumerate(nullptr, servers));
    std::vector<std::string> names;
    for (const NetResource& server : servers) {
        names.push_back(server.remoteName);
        EXPECT_EQ(server.displayType, kResourceDisplayTypeServer) << server.remoteName;
        EXPECT_EQ(server.usage, kResourceUsageContainer) << server.remoteName;
        EXPECT_EQ(server.scope, kResourceScopeGlobalNet) << server.remoteName;
    }
    // The three spellings of alpha collapse into one entry, and the listed spelling "\\Alpha" is
    // the share map's.
    EXPECT_EQ(names, (std::vector<std::string>{"\\\\Alpha", "\\\\Beta", "\\\\gamma"}))
        << "one entry per server whatever its case, sorted";

    std::vector<NetResource> shares;
    // servers[0] is \\Alpha. Its shares are backup, from gvfs, and pub, which the mount table
    // spells PUB.
    ASSERT_TRUE(browser.Enumerate(&servers[0], shares));
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].remoteName, "\\\\Alpha\\backup");
    EXPECT_EQ(shares[1].remoteName, "\\\\Alpha\\pub");
    // The mount table would give /mnt/pub-cifs for this share, but the share map's /srv/pub is
    // kept.
    EXPECT_EQ(shares[1].localName, "/srv/pub") << "the first source's folder wins";
    for (const NetResource& share : shares) {
        EXPECT_EQ(share.type, kResourceTypeDisk);
        EXPECT_EQ(share.displayType, kResourceDisplayTypeShare);
        EXPECT_EQ(share.usage, kResourceUsageConnectable);
        EXPECT_EQ(share.provider, kNetworkProviderName);
    }

    // The output is pre-filled so the check below shows that Enumerate clears it even when it
    // fails.
    std::vector<NetResource> below = {NetResource()};
    EXPECT_FALSE(browser.Enumerate(&shares[0], below)) << "a share is no container";
    EXPECT_TRUE(below.empty());
    NetResource unknown;
    unknown.remoteName = "\\\\nobody";
    // An unknown server is not an error: Enumerate succeeds with an empty list, unlike enumerating
    // a share.
    ASSERT_TRUE(browser.Enumerate(&unknown, below));
    EXPECT_TRUE(below.empty());
    SetMountTableForTesting(std::string());
}

TEST(NetworkBrowserTest, FakeInstallsItselfAndAnswersFromItsTable)
{
    {
        CFakeNetworkBrowser fake;
        // The fake answers from listings keyed by parent remote name, with "" for the top level.
        fake.listings[""] = {NetResource()};
        EXPECT_EQ(&NetworkBrowser(), &fake);
        std::vector<NetResource> out;
        EXPECT_TRUE(NetworkBrowser().Enumerate(nullptr, out));
        EXPECT_EQ(out.size(), 1u);
        NetResource server;
        server.remoteName = "\\\\x";
        // "\\x" has no listing, so the fake returns false. calls records each parent name in
        // order.
        EXPECT_FALSE(NetworkBrowser().Enumerate(&server, out));
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"", "\\\\x"}));
    }
    // Once the fake has gone out of scope, NetworkBrowser() is the real share browser again.
    EXPECT_NE(dynamic_cast<CShareNetworkBrowser*>(&NetworkBrowser()), nullptr);
}
