// FTP site nodes listed from a real pyftpdlib server on 127.0.0.1.

#include "engine/ftp/FtpNode.h"

#include "engine/ftp/FtpClient.h"
#include "engine/ftp/FtpListParser.h"
#include "engine/job/TansFilter.h"
#include "engine/job/TansFilterListener.h"
#include "support/RecordingTree.h"
#include "tests/engine/ftp/AwkwardSite.h"
#include "tests/engine/ftp/FtpClientFixture.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using quillon::CFtpTransport;
using quillon::FolderEntry;
using quillon::FtpFileMode;
using quillon::FtpListing;

namespace {

using Lines = std::vector<std::string>;

// Hands every call to the real connection and writes down the folders it is asked to list.
class CRecordingConnection : public CFtpTransport {
public:
    // The wrapped transport is held by reference, so it must outlive this wrapper; every method
    // except ListFolder only forwards to it.
    explicit CRecordingConnection(CFtpTransport& inner) : m_inner(inner) {}

    bool Connect(const CFtpLoginInfo& login) override { return m_inner.Connect(login); }
    void Disconnect() override { m_inner.Disconnect(); }
    bool IsConnected() const override { return m_inner.IsConnected(); }
    bool GetCurrentDirectory(std::string& folder) override { return m_inner.GetCurrentDirectory(folder); }
    bool SetCurrentDirectory(const std::string& folder) override { return m_inner.SetCurrentDirectory(folder); }
    bool CreateDirectory(const std::string& folder) override { return m_inner.CreateDirectory(folder); }
    bool RemoveDirectory(const std::string& folder) override { return m_inner.RemoveDirectory(folder); }
    bool RemoveFile(const std::string& path) override { return m_inner.RemoveFile(path); }
    bool RenameFile(const std::string& from, const std::string& to) override { return m_inner.RenameFile(from, to); }
    bool ConfirmsFile(const std::string& path) override { return m_inner.ConfirmsFile(path); }
    // The folder is recorded before forwarding, so it is logged even if the real listing then
    // fails.
    bool ListFolder(const std::string& folder, FtpListing& listing) override
    {
        listed.push_back(folder);
        return m_inner.ListFolder(folder, listing);
    }
    bool OpenFile(const std::string& path, FtpFileMode mode) override { return m_inner.OpenFile(path, mode); }
    bool IsFileOpen() const override { return m_inner.IsFileOpen(); }
    bool ReadFile(void* buffer, size_t size, size_t& bytesRead) override
    {
        return m_inner.ReadFile(buffer, size, bytesRead);
    }
    bool WriteFile(const void* data, size_t size) override { return m_inner.WriteFile(data, size); }
    bool CloseFile() override { return m_inner.CloseFile(); }
    std::string GetLastResponse() const override { return m_inner.GetLastResponse(); }
    std::string GetErrorText() const override { return m_inner.GetErrorText(); }

    // Public so that tests can clear and inspect it between steps; each ListFolder call appends
    // one entry, and the class never empties it.
    std::vector<std::string> listed;

private:
    CFtpTransport& m_inner;
};

// A server no real one would be: every folder holds one more folder, without end.
class CEndlessFolders : public CRecordingConnection {
public:
    using CRecordingConnection::CRecordingConnection;
    // Never asks the wrapped transport. Each call succeeds with exactly one subfolder "d" whose
    // full path is the asked folder plus "d", so a walk that follows folders never runs out of
    // them.
    bool ListFolder(const std::string& folder, FtpListing& listing) override
    {
        listed.push_back(folder);
        // Starts from an empty listing so that nothing from the caller's earlier listing carries
        // over.
        listing = FtpListing();
        FolderEntry entry;
        entry.name = "d";
        entry.fullPath = folder + "d";
        entry.isFolder = true;
        // The entry is marked a folder both by the flag and by the directory attribute.
        entry.info.attributes = quillon::kAttrDirectory;
        listing.entries.push_back(entry);
        return true;
    }
};

// Collects, in order, the names the filter reports skipping, so a test can compare them with the
// names it expects the filter itself to refuse.
class CSkipListener : public CTansFilterListener {
public:
    void OnFilterSkip(const FolderEntry& hit) override { names.push_back(hit.name); }
    Lines names;
};

// A filter that refuses nothing, not even "." and "..".
class CTakeAllFilter : public CFileFilter {
public:
    // Because every entry passes, any name that still goes missing from a listing was dropped by
    // the node code, not by a filter.
    bool IsExcluded(const FolderEntry&) const override { return false; }
};

// dynamic_cast gives nullptr for a child that is not a CFtpNode, so callers must check each
// pointer; the order follows GetChildren.
std::vector<CFtpNode*> ChildrenOf(CObjNode& node)
{
    std::vector<CFtpNode*> children;
    for (CObjNode* child : node.GetChildren())
        children.push_back(dynamic_cast<CFtpNode*>(child));
    return children;
}

// Returns the first child whose remote name matches exactly, or nullptr; null pointers from
// ChildrenOf are passed over.
CFtpNode* ChildByRemoteName(CObjNode& node, const std::string& name)
{
    for (CFtpNode* child : ChildrenOf(node)) {
        if (child && child->GetRemoteName() == name)
            return child;
    }
    return nullptr;
}

// Reads the folder bit of the node state rather than the type, so it holds for both listed and
// unlisted folders.
bool IsFolderNode(const CObjNode& node)
{
    return (node.GetState() & CObjNode::kStateFolder) != 0;
}

// Opens, writes and closes in that order; a failed write still closes the file so the connection
// is not left with an open file, and otherwise CloseFile's result decides success.
bool Upload(CFtpTransport& connection, const std::string& path, const std::string& data)
{
    if (!connection.OpenFile(path, FtpFileMode::Write))
        return false;
    if (!connection.WriteFile(data.data(), data.size())) {
        connection.CloseFile();
        return false;
    }
    return connection.CloseFile();
}

class FtpNodeTest : public FtpClientTest {
protected:
    // A connected client of the first server.
    CFtpClient& Client()
    {
        // Created on first use and kept. Tests that start a new server reset m_client so that the
        // next call connects to it. A failed connect is recorded as a test failure, but the client
        // is still returned.
        if (!m_client) {
            m_client = std::make_unique<CFtpClient>();
            EXPECT_TRUE(Login().Connect(*m_client)) << m_client->GetErrorText();
        }
        return *m_client;
    }

    // Each call builds a fresh root from the login with only its remote path replaced, so a test
    // can compare a root listed whole with one expanded a folder at a time.
    std::unique_ptr<CFtpNode> Root(const std::string& remotePath)
    {
        CFtpLoginInfo login = Login();
        login.SetRemotePath(CFtpPath(remotePath));
        return CFtpNode::CreateSiteRoot(login);
    }

    // Home has no final "/"; HomeFolder adds one, which makes its last element a folder rather
    // than a file name.
    static std::string Home() { return FtpServerFixture::UserHomeOnServer(); }
    static std::string HomeFolder() { return Home() + "/"; }

    // The skip records written so far, by their text.
    Lines SkipRecords() const
    {
        // Keeps only the records that start with the 17-character exclusion prefix and cuts the
        // prefix off, leaving the message text.
        Lines texts;
        for (const std::string& record : Records()) {
            if (record.rfind("EXCLUDED Sys - | ", 0) == 0)
                texts.push_back(record.substr(17));
        }
        return texts;
    }

    // Tests that start a new server reset this together with m_servers.
    std::unique_ptr<CFtpClient> m_client;
};

} // namespace

TEST_F(FtpNodeTest, SiteRootsAndTheFoldersTheyList)
{
    // Each case pairs a remote path with the root's expected names and paths and with the folders
    // a whole listing and a single expansion ask the transport for.
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.Root() / "pub" / "readme.txt", "read me");
    struct Case {
        std::string remotePath;
        std::string name;
        std::string remoteName;
        std::string fullRemotePath;
        std::string treePattern;   // what the whole listing asks for first
        std::string expandPattern; // what listing one folder asks for
    };
    const Case cases[] = {
        {"/pub/", "127.0.0.1/pub/", "/pub/", "/pub//", "/pub//*", "/pub/*"},
        // The last element of a path without a final "/" is a file name: the root is the top.
        {"/pub", "127.0.0.1/", "/", "/", "/*", "/*"},
        {"", "127.0.0.1/", "/", "/", "/*", "/*"},
    };
    // The recorder wraps the client's own connection, so it sees each folder requested while the
    // server still answers for real.
    CRecordingConnection connection(*Client().GetConnection());
    CRecordingTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE("remote path '" + c.remotePath + "'");
        std::unique_ptr<CFtpNode> root = Root(c.remotePath);
        EXPECT_EQ(root->GetName(), c.name);
        EXPECT_EQ(root->GetRemoteName(), c.remoteName);
        EXPECT_EQ(root->GetRemotePath(), c.fullRemotePath);
        EXPECT_EQ(root->GetType(), CFtpNode::kUnlistedFolder);
        EXPECT_TRUE(IsFolderNode(*root));
        // A new root has no children until it is listed, and its location keeps the remote path
        // exactly as given, even "" or "/pub".
        EXPECT_EQ(root->GetChildren().GetCount(), 0u);
        EXPECT_EQ(root->GetLocation().GetPath(), c.remotePath);
        EXPECT_TRUE(root->GetLocation().GetFileInfo().IsFolder());

        // The transport lists folders, not patterns: it gets the pattern without its "*".
        connection.listed.clear();
        std::string failure;
        ASSERT_TRUE(root->ListTree(&connection, nullptr, &failure)) << failure;
        ASSERT_FALSE(connection.listed.empty());
        EXPECT_EQ(connection.listed.front() + "*", c.treePattern);

        // A second, unlisted root keeps the single expansion apart from the whole listing just
        // done.
        std::unique_ptr<CFtpNode> other = Root(c.remotePath);
        connection.listed.clear();
        ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, other.get(), tree, &connection));
        EXPECT_EQ(connection.listed, Lines{c.expandPattern.substr(0, c.expandPattern.size() - 1)});
        // The top folder holds the user's "home" and "pub"; "/pub/" holds the file.
        const std::string expected = c.remotePath == "/pub/" ? "readme.txt" : "pub";
        ASSERT_NE(ChildByRemoteName(*other, expected), nullptr);
        ASSERT_NE(ChildByRemoteName(*root, expected), nullptr);
    }
    std::unique_ptr<CFtpNode> pub = Root("/pub/");
    ASSERT_TRUE(pub->ListTree(&connection, nullptr));
    // The whole listing joins the root path "/pub//" with the entry name, which gives the double
    // slash.
    EXPECT_EQ(ChildByRemoteName(*pub, "readme.txt")->GetRemotePath(), "/pub//readme.txt");
}

TEST_F(FtpNodeTest, ExpandingTakesThePlaceholderOrRemovesIt)
{
    // Expanding the home folder yields two folders, each an unlisted node holding one child named
    // "Decoy" of type kDecoy.
    FtpServerFixture& server = StartServer();
    fs::create_directories(server.UserHome() / "empty");
    WriteTextFile(server.UserHome() / "full" / "f1.txt", "abc");
    fs::create_directories(server.UserHome() / "full" / "sub");
    CRecordingConnection connection(*Client().GetConnection());
    CRecordingTree tree;

    std::unique_ptr<CFtpNode> root = Root(HomeFolder());
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, root.get(), tree, &connection));
    EXPECT_EQ(root->GetType(), CFtpNode::kListedFolder);
    ASSERT_EQ(root->GetChildren().GetCount(), 2u);
    for (CFtpNode* folder : ChildrenOf(*root)) {
        EXPECT_EQ(folder->GetType(), CFtpNode::kUnlistedFolder);
        EXPECT_TRUE(IsFolderNode(*folder));
        EXPECT_EQ(folder->GetName(), folder->GetRemoteName());
        ASSERT_EQ(folder->GetChildren().GetCount(), 1u);
        CObjNode* decoy = folder->GetChildren().GetHead();
        EXPECT_EQ(decoy->GetName(), "Decoy");
        EXPECT_EQ(decoy->GetType(), CFtpNode::kDecoy);
        EXPECT_NE(dynamic_cast<CFtpNode*>(decoy), nullptr);
    }
    // Inserting gives every node a tree item; the placeholder must have one before it can be seen
    // deleted.
    root->InsertIntoTree(tree, false);

    // An empty folder loses its placeholder, from the tree control too.
    CFtpNode* empty = ChildByRemoteName(*root, "empty");
    CObjNode* emptyDecoy = empty->GetChildren().GetHead();
    const TreeItemHandle decoyItem = dynamic_cast<CMFCObjNode*>(emptyDecoy)->GetTreeItem();
    ASSERT_NE(decoyItem, kNoTreeItem);
    connection.listed.clear();
    // Expanding "empty" asks for exactly that folder, which lists nothing, so the placeholder and
    // its tree item both go.
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, empty, tree, &connection));
    EXPECT_EQ(connection.listed, Lines{Home() + "/empty/"});
    EXPECT_EQ(empty->GetChildren().GetCount(), 0u);
    EXPECT_EQ(empty->GetType(), CFtpNode::kListedFolder);
    EXPECT_TRUE(tree.Get(decoyItem).deleted);
    // Listed once: a second expansion asks the server nothing.
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, empty, tree, &connection));
    EXPECT_EQ(connection.listed.size(), 1u);

    // In a folder with entries the placeholder becomes the first entry.
    CFtpNode* full = ChildByRemoteName(*root, "full");
    CObjNode* fullDecoy = full->GetChildren().GetHead();
    const TreeItemHandle fullDecoyItem = dynamic_cast<CMFCObjNode*>(fullDecoy)->GetTreeItem();
    // "full" holds f1.txt and sub, so the placeholder node is reused as the first entry rather
    // than deleted, and kModifiedName marks its changed name.
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, full, tree, &connection));
    ASSERT_EQ(full->GetChildren().GetCount(), 2u);
    EXPECT_EQ(full->GetChildren().GetHead(), fullDecoy);
    EXPECT_EQ(fullDecoy->GetModified() & CObjNode::kModifiedName, CObjNode::kModifiedName);
    CFtpNode* file = ChildByRemoteName(*full, "f1.txt");
    CFtpNode* sub = ChildByRemoteName(*full, "sub");
    ASSERT_TRUE(file && sub);
    EXPECT_EQ(file->GetType(), CFtpNode::kFile);
    EXPECT_FALSE(IsFolderNode(*file));
    EXPECT_EQ(file->GetName(), "f1.txt");
    // f1.txt was written as "abc", three bytes.
    EXPECT_EQ(file->GetLocation().GetFileInfo().GetSize(), 3u);
    EXPECT_EQ(file->GetLocation().GetPath(), Home() + "/full/f1.txt");
    EXPECT_EQ(sub->GetType(), CFtpNode::kUnlistedFolder);
    // sub is a folder not yet listed, so it gets a placeholder of its own.
    ASSERT_NE(sub->FindDecoyChild(), nullptr);
    // Each node gets a nonempty GUID, and the two siblings get different ones.
    EXPECT_NE(file->GetGuid(), "");
    EXPECT_NE(file->GetGuid(), sub->GetGuid());

    // The placeholder's item takes the entry's name; the other entry gets an item of its own.
    tree.log.clear();
    // Inserting again logs three changes: the new text of the reused item, an item for the other
    // entry, and an item for sub's placeholder.
    root->InsertIntoTree(tree, false);
    const std::string taken = full->GetChildren().GetHead()->GetName();
    EXPECT_EQ(tree.Get(fullDecoyItem).text, taken);
    EXPECT_EQ(tree.log.size(), 3u) << "one text, the other entry and the new placeholder of sub";
}

TEST_F(FtpNodeTest, AFolderWithADotIsNamedByItsTitleOnlyInTheWholeListing)
{
    // The whole listing shows folder "a.b" under the name "a", while a single expansion keeps
    // "a.b"; the remote name is "a.b" either way.
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "a.b" / "inner.txt", "i");
    CFtpTransport* connection = Client().GetConnection();
    CRecordingTree tree;

    std::unique_ptr<CFtpNode> whole = Root(HomeFolder());
    ASSERT_TRUE(whole->ListTree(connection, nullptr));
    CFtpNode* listed = ChildByRemoteName(*whole, "a.b");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->GetName(), "a");
    EXPECT_EQ(listed->GetType(), CFtpNode::kListedFolder);
    // Whole-listing paths join the root path HomeFolder() with another "/", which gives the double
    // slash before "a.b".
    EXPECT_EQ(listed->GetRemotePath(), Home() + "//a.b/");
    ASSERT_NE(ChildByRemoteName(*listed, "inner.txt"), nullptr);
    EXPECT_EQ(ChildByRemoteName(*listed, "inner.txt")->GetRemotePath(), Home() + "//a.b/inner.txt");

    std::unique_ptr<CFtpNode> one = Root(HomeFolder());
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, one.get(), tree, connection));
    CFtpNode* expanded = ChildByRemoteName(*one, "a.b");
    ASSERT_NE(expanded, nullptr);
    EXPECT_EQ(expanded->GetName(), "a.b");
}

TEST_F(FtpNodeTest, HostileNamesNeverBecomeNodesAndAreReportedOnce)
{
    // The server adds these entries to the home folder listing: an escape upward, a name holding
    // "/", one holding "\", ".", ".." and an empty name.
    const Lines hostile = {"../escape.txt", "sub/inner.txt", "back\\slash.txt", ".", "..", ""};
    for (const bool mlsd : {true, false}) {
        FtpServerOptions options;
        options.mlsd = mlsd;
        options.fault = FtpFault::HostileNames;
        // Clearing the servers and the client first makes StartServer and Client() build new ones
        // with this protocol's options.
        m_servers.clear();
        m_client.reset();
        FtpServerFixture& server = StartServer(options);
        WriteTextFile(server.UserHome() / "real.txt", "real");

        CTansFilter standard;
        standard.SetDefaults();
        CSkipListener listener;
        standard.SetListener(&listener);
        CTakeAllFilter takeAll;
        takeAll.SetDefaults();
        struct Case {
            const char* name;
            const CFileFilter* filter;
            bool filterSeesDots; // the standard filter refuses "." and ".." and says so itself
        };
        const Case cases[] = {{"no filter", nullptr, false},
                              {"standard filter", &standard, true},
                              {"filter that takes all", &takeAll, false}};
        for (const Case& c : cases) {
            for (const bool whole : {true, false}) {
                SCOPED_TRACE(std::string(mlsd ? "MLSD, " : "LIST, ") + c.name + (whole ? ", whole" : ", one"));
                m_bus.lines.clear();
                listener.names.clear();
                // Resets the run counters so that SkippedCount counts only this listing.
                RunState::ResetForRun();
                std::unique_ptr<CFtpNode> root = Root(HomeFolder());
                CRecordingTree tree;
                if (whole)
                    ASSERT_TRUE(root->ListTree(Client().GetConnection(), c.filter));
                else
                    ASSERT_TRUE(CFtpNode::ExpandFolder(c.filter, root.get(), tree, Client().GetConnection()));

                // The real file must still arrive, so one bad name skips only that entry and does
                // not fail the listing.
                ASSERT_NE(ChildByRemoteName(*root, "real.txt"), nullptr);
                for (CFtpNode* child : ChildrenOf(*root)) {
                    // Each child that remains passes the name check by both its remote name and
                    // its display name.
                    EXPECT_TRUE(quillon::IsAcceptableListedName(child->GetRemoteName())) << child->GetRemoteName();
                    EXPECT_TRUE(quillon::IsAcceptableListedName(child->GetName())) << child->GetName();
                }
                Lines reported;
                Lines dots;
                // Expected reports: each hostile name once, in order, as "Remote name skipped:
                // '<name>' in <home>"; with the standard filter "." and ".." go to its listener
                // instead and are not reported as node skips.
                for (const std::string& name : hostile) {
                    // LIST goes with "-a", under which "." and ".." are the folder and its parent.
                    if (!mlsd && (name == "." || name == ".."))
                        continue;
                    if (c.filterSeesDots && (name == "." || name == ".."))
                        dots.push_back(name);
                    else
                        reported.push_back("Remote name skipped: '" + name + "' in " + Home());
                }
                EXPECT_EQ(SkipRecords(), reported);
                // Names the filter refuses do not count here; only the node's own reports raise
                // SkippedCount.
                EXPECT_EQ(RunState::SkippedCount, int(reported.size()));
                EXPECT_EQ(listener.names, dots);
            }
        }
    }
}

TEST_F(FtpNodeTest, AnUploadNeverTakesTheNameOfAnEntryInTheTree)
{
    // "up" already holds x.txt, so the remote path made for any source ending in x.txt must avoid
    // it, here by becoming "x.txt(1)".
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "up" / "x.txt", "old");
    CFtpTransport* connection = Client().GetConnection();
    CRecordingTree tree;

    std::unique_ptr<CFtpNode> folder = Root(Home() + "/up/");
    ASSERT_TRUE(CFtpNode::ExpandFolder(nullptr, folder.get(), tree, connection));
    // Only the last element of the source path is used; its folders play no role.
    const CFtpPath target = folder->MakeRemoteFilePath("/home/someone/docs/x.txt");
    EXPECT_EQ(target.GetPath(), Home() + "/up/x.txt(1)");
    // The new path carries no attributes, as nothing exists there yet.
    EXPECT_EQ(target.GetFileInfo().attributes, 0u);
    ASSERT_TRUE(Upload(*connection, target.GetPath(), "new")) << connection->GetErrorText();
    // The upload lands under the new name and leaves the old x.txt as it was.
    EXPECT_EQ(ReadTextFile(server.UserHome() / "up" / "x.txt"), "old");

    // The uploaded file is looked up on the server and added as a file node under the folder, with
    // the 3-byte size of "new".
    CFtpNode* added = folder->AddRemoteFile(target.GetPath(), connection);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParent(), folder.get());
    EXPECT_EQ(added->GetName(), "x.txt(1)");
    EXPECT_EQ(added->GetRemoteName(), "x.txt(1)");
    EXPECT_EQ(added->GetType(), CFtpNode::kFile);
    EXPECT_FALSE(IsFolderNode(*added));
    EXPECT_EQ(added->GetLocation().GetFileInfo().GetSize(), 3u);
    EXPECT_NE(added->GetGuid(), "");
    EXPECT_EQ(folder->GetChildren().GetCount(), 2u);
    // The next upload of the same name goes further.
    EXPECT_EQ(folder->MakeRemoteFilePath("x.txt").GetPath(), Home() + "/up/x.txt(2)");

    // nullptr comes back for a file the server does not have, for a null connection, and when the
    // parent is itself a file.
    EXPECT_EQ(folder->AddRemoteFile(Home() + "/up/missing.txt", connection), nullptr);
    EXPECT_EQ(folder->AddRemoteFile(target.GetPath(), nullptr), nullptr);
    EXPECT_EQ(added->AddRemoteFile(target.GetPath(), connection), nullptr) << "a file holds no files";

    // A folder not listed yet gives its placeholder to the new file.
    std::unique_ptr<CFtpNode> unlisted = Root(Home() + "/up/");
    CObjNode* decoy = CObjNode::AddChildNode(unlisted.get(), "Decoy");
    decoy->SetType(CFtpNode::kDecoy);
    EXPECT_EQ(unlisted->AddRemoteFile(target.GetPath(), connection), decoy);
    EXPECT_EQ(decoy->GetName(), "x.txt(1)");
    EXPECT_EQ(decoy->GetType(), CFtpNode::kFile);

    // Roots upload into the folder they list, whatever the record's remote path looks like.
    EXPECT_EQ(Root("")->MakeRemoteFilePath("C:\\data\\y.txt").GetPath(), "/y.txt");
    EXPECT_EQ(Root("/pub")->MakeRemoteFilePath("README").GetPath(), "/README");
    EXPECT_EQ(Root("in/")->MakeRemoteFilePath("a.tar.gz").GetPath(), "/in/a.tar.gz");
}

// A three-level site of awkward names, listed whole, by MLSD and by LIST only.
class FtpNodeListingTest : public FtpNodeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpNodeListingTest, ListTreeGivesTheWholeSiteWithSizesAndTimes)
{
    // True lists with MLSD, false with LIST only; both must give the same tree, with times as the
    // site says each form reports them.
    const bool mlsd = GetParam();
    FtpServerOptions options;
    options.mlsd = mlsd;
    FtpServerFixture& server = StartServer(options);

    const AwkwardSite site;
    site.Create(server.UserHome());

    std::unique_ptr<CFtpNode> root = Root(HomeFolder());
    std::string failure;
    ASSERT_TRUE(root->ListTree(Client().GetConnection(), nullptr, &failure)) << failure;
    // One node per site entry, plus the root.
    EXPECT_EQ(root->CountNodes(), int(site.entries.size()) + 1);

    std::map<std::string, CFtpNode*> seen;
    // Whole-listing paths start with HomeFolder() and another "/"; cutting that prefix off leaves
    // the entry's path within the site, which is the key the site uses.
    const std::string prefix = Home() + "//";
    // ForEach visits every node, the root included, which is left out here.
    root->ForEach([&](CObjNode* node, void*) {
        if (node != root.get())
            seen[static_cast<CFtpNode*>(node)->GetRemotePath().substr(prefix.size())] = static_cast<CFtpNode*>(node);
    }, nullptr);
    for (const AwkwardEntry& node : site.entries) {
        SCOPED_TRACE(node.path);
        ASSERT_EQ(seen.count(node.path), 1u);
        const CFtpNode& found = *seen[node.path];
        const bool folder = node.IsFolder();
        // The whole listing names a folder by its title, a file by its name.
        EXPECT_EQ(found.GetName(), folder ? node.title : node.Name());
        EXPECT_EQ(found.GetRemoteName(), node.Name());
        EXPECT_EQ(found.GetType(), folder ? CFtpNode::kListedFolder : CFtpNode::kFile);
        EXPECT_EQ(IsFolderNode(found), folder);
        EXPECT_EQ(found.GetLocation().GetFileInfo().IsFolder(), folder);
        EXPECT_EQ(found.GetLocation().GetFileInfo().GetSize(), node.size);
        EXPECT_EQ(found.GetLocation().GetPath(), Home() + "/" + node.path);
        EXPECT_FALSE(found.GetGuid().empty());
        // Compared in Unix seconds with the time the site expects for this listing form, which
        // ListedTime takes as its second argument.
        EXPECT_EQ(quillon::UnixTimeFromFileTime(found.GetLocation().GetFileInfo().lastWriteTime),
            site.ListedTime(node, mlsd));
    }
}

// The instance names are "Mlsd" for true and "ListOnly" for false.
INSTANTIATE_TEST_SUITE_P(MlsdAndListOnly, FtpNodeListingTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Mlsd" : "ListOnly"; });

TEST_F(FtpNodeTest, AFolderTheServerRefusesFailsTheListingWithItsReply)
{
    // The whole listing of a refused folder fails with the server's reply in the text; a single
    // expansion fails too, yet still leaves the folder listed and empty.
    FtpServerFixture& server = StartServer();
    WriteTextFile(server.UserHome() / "file.txt", "f");
    CFtpTransport* connection = Client().GetConnection();

    std::unique_ptr<CFtpNode> root = Root(Home() + "/nope/");
    std::string failure;
    EXPECT_FALSE(root->ListTree(connection, nullptr, &failure));
    // The failure text starts with the folder without its final "/", then the server's 550 reply.
    EXPECT_EQ(failure.rfind(Home() + "/nope: 550 ", 0), 0u) << failure;
    EXPECT_EQ(root->GetChildren().GetCount(), 0u);

    CRecordingTree tree;
    std::unique_ptr<CFtpNode> one = Root(Home() + "/nope/");
    CObjNode::AddChildNode(one.get(), "Decoy")->SetType(CFtpNode::kDecoy);
    EXPECT_FALSE(CFtpNode::ExpandFolder(nullptr, one.get(), tree, connection));
    EXPECT_EQ(connection->GetErrorText().rfind("550 ", 0), 0u);
    // Even after the refused listing the folder is kListedFolder and its placeholder is gone, so a
    // later expansion asks nothing.
    EXPECT_EQ(one->GetType(), CFtpNode::kListedFolder);
    EXPECT_EQ(one->GetChildren().GetCount(), 0u);

    // Without a connection nothing is listed, and that is no success either.
    failure.clear();
    // A null connection fails ListTree with "Ftp is not connected" and fails ExpandFolder without
    // changing the node's type.
    EXPECT_FALSE(Root(HomeFolder())->ListTree(nullptr, nullptr, &failure));
    EXPECT_EQ(failure, "Ftp is not connected");
    std::unique_ptr<CFtpNode> unconnected = Root(HomeFolder());
    EXPECT_FALSE(CFtpNode::ExpandFolder(nullptr, unconnected.get(), tree, nullptr));
    EXPECT_EQ(unconnected->GetType(), CFtpNode::kUnlistedFolder);
    // A file lists nothing, and asks nothing.
    CFtpNode file("f.txt", CFtpNode::kFile);
    // A file node's ListTree returns true without using the connection.
    EXPECT_TRUE(file.ListTree(connection, nullptr));
}

TEST_F(FtpNodeTest, AStalledOrDroppedListingFailsWithinTheTimeOuts)
{
    // Each fault starts after 64 bytes of listing data; twenty long names make the listing of
    // "sub" longer than that, so the fault strikes mid-listing.
    for (const FtpFault fault : {FtpFault::StallMidTransfer, FtpFault::DropMidTransfer, FtpFault::RefuseData}) {
        SCOPED_TRACE(int(fault));
        FtpServerOptions options;
        options.fault = fault;
        options.faultAfterBytes = 64;
        m_client.reset();
        m_servers.clear();
        FtpServerFixture& server = StartServer(options);
        fs::create_directories(server.UserHome() / "sub");
        for (int i = 0; i < 20; ++i)
            WriteTextFile(server.UserHome() / "sub" / ("a rather long file name " + std::to_string(i) + ".txt"), "x");

        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CFtpNode> root = Root(HomeFolder());
        std::string failure;
        EXPECT_FALSE(root->ListTree(Client().GetConnection(), nullptr, &failure));
        EXPECT_FALSE(failure.empty());
        // The failure must come back with a message in under 20 seconds, not hang.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
    }
}

TEST_F(FtpNodeTest, AListingWithoutEndStopsAtTheDepthTheTreeCanHold)
{
    // Only here to satisfy the constructor; CEndlessFolders answers ListFolder itself.
    quillon::CCurlFtpTransport unused;
    CEndlessFolders connection(unused);
    std::unique_ptr<CFtpNode> root = Root("/");
    std::string failure;
    EXPECT_FALSE(root->ListTree(&connection, nullptr, &failure));
    // Only the first 100 characters of the long failure text are shown if this check fails.
    EXPECT_NE(failure.find("nested more than 1000 levels deep"), std::string::npos) << failure.substr(0, 100);
    // One ListFolder call per level: 1000 folders are listed, each adding one child, so with the
    // root the tree holds 1001 nodes.
    EXPECT_EQ(connection.listed.size(), 1000u);
    EXPECT_EQ(root->CountNodes(), 1001);
}
