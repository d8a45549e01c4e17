/*
 * Tests CNetworkNode against CFakeNetworkBrowser, whose listings map a remote name to the
 * resources it returns and whose calls record each name asked for. A node lists its children at
 * most once. The first EnumerateChildren asks the browser and leaves the node enumerated even when
 * no listing exists, and later calls return false without asking. The other tests check how
 * CNetResourceInfo derives a display name and what reset and copy keep.
 */
#include "model/tree/NetworkNode.h"
#include "support/FakeNetworkBrowser.h"
#include "support/ShareMountGuard.h"

#include <gtest/gtest.h>

#include <memory>

using quillon::CFakeNetworkBrowser;
using quillon::NetResource;

namespace {

// Builds a connectable global resource whose local name is "/mnt" followed by the remote name, as
// the copy checks expect.
NetResource Resource(const std::string& remote, uint32_t displayType, uint32_t type = 1,
    const std::string& comment = std::string())
{
    NetResource resource;
    resource.scope = quillon::kResourceScopeGlobalNet;
    resource.type = type;
    resource.displayType = displayType;
    resource.usage = quillon::kResourceUsageConnectable;
    resource.localName = "/mnt" + remote;
    resource.remoteName = remote;
    resource.comment = comment;
    resource.provider = "SMB";
    return resource;
}

std::vector<std::string> Names(const CObjNode& node)
{
    std::vector<std::string> names;
    for (const CObjNode* child : node.GetChildren())
        names.push_back(child->GetName());
    return names;
}

} // namespace

TEST(NetworkNodeTest, EnumerateChildrenListsOnce)
{
    CFakeNetworkBrowser browser;
    browser.listings[""] = {Resource("\\\\alpha", quillon::kResourceDisplayTypeServer, 0),
        Resource("\\\\beta", quillon::kResourceDisplayTypeServer, 0)};
    browser.listings["\\\\alpha"] = {Resource("\\\\alpha\\pub", quillon::kResourceDisplayTypeShare),
        Resource("\\\\alpha\\backup", quillon::kResourceDisplayTypeShare)};

    // The root has no resource of its own, so it asks the browser for the empty name, the whole
    // network.
    CNetworkNode root("Networrk", 0);
    EXPECT_TRUE(root.EnumerateChildren());
    EXPECT_EQ(Names(root), (std::vector<std::string>{"alpha", "beta"}));
    // The second call returns false and keeps the children, without asking the browser again.
    EXPECT_FALSE(root.EnumerateChildren()) << "the second call lists nothing";
    EXPECT_EQ(Names(root), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(browser.calls, std::vector<std::string>{""}) << "the root lists the whole network";

    auto* alpha = dynamic_cast<CNetworkNode*>(root.GetChildren().GetHead());
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->GetParent(), &root);
    // A server child gets image 2 for both states, while a share gets 3.
    EXPECT_EQ(alpha->GetImage(), 2);
    EXPECT_EQ(alpha->GetSelectedImage(), 2);
    EXPECT_FALSE(alpha->IsEnumerated());
    EXPECT_TRUE(alpha->EnumerateChildren());
    EXPECT_EQ(browser.calls.back(), "\\\\alpha") << "a child starts from its own resource";
    // Children keep the browser's order rather than being sorted: pub comes before backup.
    EXPECT_EQ(Names(*alpha), (std::vector<std::string>{"pub", "backup"})) << "listing order kept";
    auto* pub = dynamic_cast<CNetworkNode*>(alpha->GetChildren().GetHead());
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(pub->GetImage(), 3);
    EXPECT_EQ(pub->GetNetResource().GetType(), quillon::kResourceTypeDisk);
    EXPECT_EQ(pub->GetNetResource().GetDisplayType(), quillon::kResourceDisplayTypeShare);
    EXPECT_EQ(pub->GetNetResource().GetRemoteName(), "\\\\alpha\\pub");
    EXPECT_EQ(pub->GetNetResource().GetLocalName(), "/mnt\\\\alpha\\pub");

    // A listing that fails leaves no children and is not tried again.
    auto* beta = dynamic_cast<CNetworkNode*>(root.GetChildren().GetTail());
    const size_t callsBefore = browser.calls.size();
    // beta has no listing in the fake browser, so the one attempt fails and still marks the node
    // enumerated.
    EXPECT_FALSE(beta->EnumerateChildren());
    EXPECT_TRUE(beta->IsEnumerated());
    EXPECT_FALSE(beta->EnumerateChildren());
    EXPECT_TRUE(beta->GetChildren().IsEmpty());
    EXPECT_EQ(browser.calls.size(), callsBefore + 1);
}

TEST(NetworkNodeTest, DisplayNameFollowsTheRemoteName)
{
    struct Case {
        const char* remote;
        const char* comment;
        const char* display;
    };
    const Case cases[] = {
        {"\\\\server", "c", "server"},
        {"\\\\server\\share", "c", "share"},
        {"\\\\server\\", "c", ""},
        {"Windows Network", "c", "Windows Network"},
        {"\\single", "c", "\\single"},
        {"a\\b", "c", "a\\b"},
        {"", "the comment", "the comment"},
        {"", "", ""},
    };
    // Only a remote name starting with two backslashes is cut to its last part, so "\\server\"
    // gives "". Any other name is shown whole, and an empty one falls back to the comment.
    for (const Case& c : cases) {
        CNetResourceInfo info;
        info.Assign(Resource(c.remote, 0, 0, c.comment));
        EXPECT_EQ(info.GetDisplayName(), c.display) << "remote '" << c.remote << "'";
    }
}

TEST(NetworkNodeTest, ResourceRecordResetAndCopy)
{
    CNetworkNode node;
    // A null resource is refused with false.
    EXPECT_FALSE(node.SetNetResource(nullptr));
    const NetResource share = Resource("\\\\srv\\data", 3, 1, "comment");
    ASSERT_TRUE(node.SetNetResource(&share));
    node.SetName("data");
    EXPECT_EQ(node.GetNetResource().GetScope(), quillon::kResourceScopeGlobalNet);
    EXPECT_EQ(node.GetNetResource().GetUsage(), quillon::kResourceUsageConnectable);
    EXPECT_EQ(node.GetNetResource().GetComment(), "comment");
    EXPECT_EQ(node.GetNetResource().GetProvider(), "SMB");

    CFakeNetworkBrowser browser;
    CNetworkNode parent;
    // Linked under a parent so it is not the network root. With no listings the call returns false
    // and marks the node enumerated, a flag that CopyFrom then carries.
    parent.GetChildren().AddTail(&node);
    node.SetParent(&parent);
    EXPECT_FALSE(node.EnumerateChildren());
    parent.GetChildren().Remove(&node);
    node.SetParent(nullptr);

    CNetworkNode copy;
    copy.CopyFrom(node);
    EXPECT_EQ(copy.GetName(), "data");
    EXPECT_TRUE(copy.IsEnumerated());
    EXPECT_EQ(copy.GetNetResource().GetRemoteName(), "\\\\srv\\data");
    EXPECT_EQ(copy.GetNetResource().GetLocalName(), "/mnt\\\\srv\\data");
    EXPECT_EQ(copy.GetNetResource().GetComment(), "comment");
    // CopyFrom carries the texts and the enumerated flag but not the numeric fields, so display
    // type 3 becomes 0.
    EXPECT_EQ(copy.GetNetResource().GetDisplayType(), 0u) << "the numbers are not copied";

    // Reset clears the enumerated flag, the resource record and the name.
    node.Reset();
    EXPECT_FALSE(node.IsEnumerated());
    EXPECT_EQ(node.GetNetResource().GetRemoteName(), "");
    EXPECT_EQ(node.GetNetResource().GetDisplayType(), 0u);
    EXPECT_EQ(node.GetName(), "");

    // CreateChild returns a new caller-owned node of the same class, CNetworkNode.
    std::unique_ptr<CObjNode> child(copy.CreateChild());
    EXPECT_NE(dynamic_cast<CNetworkNode*>(child.get()), nullptr);
}
