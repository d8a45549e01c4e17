/*
 * Saves CObjNode trees to files, loads them back, and checks both directions against the text
 * ToMarkup gives and against the ways each can fail. A save writes the mark-up with mode 0600 and
 * leaves only the target file in the folder. A hook set with SetBeforeRenameHookForTesting fails
 * or kills the writer after the new text is complete, and the old file must then stay whole. Each
 * failure hands back an error text and shows one error box, recorded by CRecordingUi, with that
 * same text. CSiteNode trees carry FTP passwords, which must not appear in plain text in the file;
 * if a password cannot be protected, the save fails and leaves the file as it was.
 */
#include "model/app/FtpLoginInfo.h"
#include "model/tree/ObjNode.h"
#include "platform/files/AtomicFile.h"
#include "platform/desktop/UiService.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Frees a tree held by a unique_ptr through DeleteTree instead of delete. A null pointer, which a
// failed load returns, is skipped.
struct TreeDeleter {
    void operator()(CObjNode* node) const
    {
        if (node)
            node->DeleteTree();
    }
};
using Tree = std::unique_ptr<CObjNode, TreeDeleter>;

// Builds root > "Project's files" > "Job", three nodes in all, each with a fixed guid so that
// nodes can be found again after a reload. The apostrophe in the project's name makes the save
// escape a quote.
std::unique_ptr<CObjNode> SampleTree(const std::string& name)
{
    auto root = std::make_unique<CObjNode>(name, 1);
    root->SetGuid("{ROOT}");
    CObjNode* project = root->AddChild("Project's files");
    project->SetGuid("{P}");
    project->SetType(2);
    project->AddChild("Job")->SetGuid("{J}");
    return root;
}

// A node that carries an FTP login among its own pairs, as the nodes of FTP points do.
class CSiteNode : public CObjNode {
public:
    // Every child that AddChild or the loader makes is a CSiteNode, so the static_cast in SiteTree
    // and the dynamic_cast in LoadedLogin find the login.
    CObjNode* CreateChild() const override { return new CSiteNode(); }
    // The node's own pairs are written first and the login's pairs follow them in the same
    // element.
    void WriteAttributes(std::string& out) const override
    {
        CObjNode::WriteAttributes(out);
        m_login.WriteAttributes(out);
    }
    bool ReadAttribute(const std::string& key, const std::string& value) override
    {
        // The || short-circuits: the base class gets each key first, and the login sees only the
        // keys the base did not claim.
        return CObjNode::ReadAttribute(key, value) || m_login.ReadAttribute(key, value);
    }
    CFtpLoginInfo m_login;
};

std::unique_ptr<CSiteNode> SiteTree(const std::string& password)
{
    // A CSiteNode root, whose CreateChild makes the added "Upload" child a CSiteNode too.
    auto root = std::make_unique<CSiteNode>();
    root->SetName("Solution");
    root->SetGuid("{ROOT}");
    auto* site = static_cast<CSiteNode*>(root->AddChild("Upload"));
    site->SetGuid("{SITE}");
    site->m_login.SetHostAddress("ftp.example.test");
    site->m_login.SetLoginName("backup");
    // The password is the only thing the callers vary: a real secret, or empty so that there is
    // nothing to protect.
    site->m_login.SetPassword(password);
    return root;
}

// The login of the site node of a saved site tree, read back from the file.
CFtpLoginInfo LoadedLogin(const fs::path& path)
{
    // The holder's CreateChild decides the class of the read nodes, so a CSiteNode holder gives
    // CSiteNode nodes.
    CSiteNode holder;
    const Tree read(holder.LoadTreeFromFile(path.string()));
    // This is null when the load failed, when no node has guid {SITE}, or when that node is not a
    // CSiteNode.
    const auto* site = read ? dynamic_cast<const CSiteNode*>(read->FindByGuid("{SITE}")) : nullptr;
    if (!site) {
        // ADD_FAILURE marks the test failed without stopping it. The returned empty login makes
        // the caller's checks fail instead of crash.
        ADD_FAILURE() << "no site node read from " << path;
        return CFtpLoginInfo();
    }
    // The login is returned by value because the read tree is freed through DeleteTree when read
    // goes out of scope.
    return site->m_login;
}

int FileMode(const fs::path& path)
{
    // The struct is zeroed, so if stat fails the EXPECT reports it and the mode reads as 0.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask keeps the permission, set-id and sticky bits and drops the file-type bits. A
    // regular file readable and writable by its owner alone gives 0600.
    return static_cast<int>(info.st_mode & 07777);
}

TEST(ObjNodeFileTest, SaveThenLoadGivesTheTreeAndTheExactText)
{
    TempDir dir;
    quillon::CRecordingUi ui;
    const fs::path path = dir.Path() / "Solution.dat";
    auto root = SampleTree("My Solution");
    // The sentinel shows that a successful save leaves the error text alone.
    std::string error = "untouched";
    ASSERT_TRUE(root->SaveToFile(path.string(), &error));
    EXPECT_EQ(error, "untouched");

    std::string expected;
    root->ToMarkup(expected);
    // The file holds exactly the appended markup text, byte for byte.
    EXPECT_EQ(ReadTextFile(path), expected) << "no header, no byte-order mark, no final zero";
    EXPECT_EQ(FileMode(path), 0600);
    // Only the target file is left; no temporary file remains beside it.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Solution.dat"});

    // LoadTreeFromFile returns a new tree that the caller owns; the holder keeps nothing.
    CObjNode holder;
    Tree read(holder.LoadTreeFromFile(path.string()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "My Solution");
    EXPECT_EQ(read->CountNodes(), 3);
    EXPECT_EQ(read->FindByGuid("{P}")->GetName(), "Project's files");
    // A save and load that both succeed show no box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(ObjNodeFileTest, SaveReplacesAnExistingFile)
{
    TempDir dir;
    const fs::path path = dir.Path() / "t.dat";
    // The old file is far longer than the new text, so any leftover tail would show up in the
    // comparison.
    WriteTextFile(path, std::string(10000, 'x'));
    auto root = SampleTree("short");
    ASSERT_TRUE(root->SaveToFile(path.string()));
    std::string expected;
    root->ToMarkup(expected);
    EXPECT_EQ(ReadTextFile(path), expected) << "nothing of the longer old file remains";
}

TEST(ObjNodeFileTest, FailedSaveKeepsTheOldFileAndSaysWhy)
{
    TempDir dir;
    quillon::CRecordingUi ui;
    const fs::path path = dir.Path() / "Solution.dat";
    const std::string old = "\r\n<NODE  name='old' ></NODE>";
    WriteTextFile(path, old);

    // The write fails after the new text is complete and before it replaces the old file.
    quillon::SetBeforeRenameHookForTesting(
        [](const std::string&, const std::string&) { return false; });
    std::string error;
    // The hook returns false, so the save fails after writing the temporary file.
    EXPECT_FALSE(SampleTree("new")->SaveToFile(path.string(), &error));
    // The hook is process-wide and must be cleared, or every later save in this process would
    // fail.
    quillon::SetBeforeRenameHookForTesting(nullptr);

    EXPECT_EQ(ReadTextFile(path), old);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Solution.dat"})
        << "the temporary file is removed";
    // The error names the file that failed.
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, "error");
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    // The box shows exactly the error handed back to the caller.
    EXPECT_EQ(ui.boxes[0].text, error);
}

TEST(ObjNodeFileTest, SaveIntoAMissingFolderFails)
{
    TempDir dir;
    quillon::CRecordingUi ui;
    std::string error;
    // The parent folder does not exist, so no temporary file can be made beside the target.
    const fs::path path = dir.Path() / "missing" / "t.dat";
    EXPECT_FALSE(SampleTree("x")->SaveToFile(path.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(path));
    // The failed save shows one box here too.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST(ObjNodeFileTest, CrashBeforeRenameLeavesTheOldFileWhole)
{
    TempDir dir;
    const fs::path path = dir.Path() / "Solution.dat";
    const std::string old = "\r\n<NODE  name='old' guid='{OLD}' ></NODE>";
    WriteTextFile(path, old);
    auto root = SampleTree("new");
    // EXPECT_EXIT runs the block in a child process. The hook set there calls _exit(3) just before
    // the rename, like a crash at the worst moment, and leaves the parent's hook untouched.
    EXPECT_EXIT(
        {
            quillon::SetBeforeRenameHookForTesting(
                [](const std::string&, const std::string&) -> bool { _exit(3); });
            root->SaveToFile(path.string());
        },
        ::testing::ExitedWithCode(3), "");

    // The old file must still be whole, both as bytes and as a readable tree.
    EXPECT_EQ(ReadTextFile(path), old);
    CObjNode holder;
    Tree read(holder.LoadTreeFromFile(path.string()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetGuid(), "{OLD}");
    // The dead writer's temporary file stays behind; the next save is not disturbed by it.
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u);
    // A second save in this process succeeds, with the dead writer's temporary file still in the
    // folder.
    ASSERT_TRUE(root->SaveToFile(path.string()));
    // reset frees the earlier tree through DeleteTree before taking the new one.
    read.reset(holder.LoadTreeFromFile(path.string()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "new");
}

TEST(ObjNodeFileTest, PasswordThatCannotBeProtectedFailsTheSaveAndKeepsTheFile)
{
    // TempHome gives the test a home folder of its own, so its secret-key folder can be blocked
    // without touching the real one.
    TempHome home;
    TempDir dir;
    const fs::path path = dir.Path() / "Solution.dat";
    auto saved = SiteTree("first secret");
    // This first save runs while the key can still be made, so the file holds a protected
    // password.
    ASSERT_TRUE(saved->SaveToFile(path.string()));
    const std::string before = ReadTextFile(path);

    // From here on the password cannot be protected.
    home.BlockSecretKeyFolder();
    quillon::CRecordingUi ui;
    auto changed = SiteTree("second secret");
    std::string error;
    EXPECT_FALSE(changed->SaveToFile(path.string(), &error));
    // The error names the host and the file and says why. It contains no "secret", which both
    // passwords include, so no part of either password leaks into it.
    EXPECT_NE(error.find("ftp.example.test"), std::string::npos) << error;
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    EXPECT_NE(error.find("could not be protected"), std::string::npos) << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << "never the password: " << error;
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_EQ(ui.boxes[0].text, error);
    // The file still holds the first password, and no temporary file is left behind.
    EXPECT_EQ(ReadTextFile(path), before) << "the file keeps the password it had";
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Solution.dat"});

    // No file is made for a first save either.
    const fs::path fresh = dir.Path() / "New.dat";
    // The same failure on a path with no file yet creates nothing.
    EXPECT_FALSE(changed->SaveToFile(fresh.string()));
    EXPECT_FALSE(fs::exists(fresh));

    // Without a password there is nothing to protect: the save goes through.
    ASSERT_TRUE(SiteTree("")->SaveToFile(fresh.string()));
    // A tree saved with an empty password reads back with the login name, an empty password and no
    // password error.
    const CFtpLoginInfo login = LoadedLogin(fresh);
    EXPECT_EQ(login.GetLoginName(), "backup");
    EXPECT_TRUE(login.GetPassword().empty());
    EXPECT_TRUE(login.GetPasswordError().empty());
}

TEST(ObjNodeFileTest, SavedPasswordReadsBack)
{
    TempHome home;
    TempDir dir;
    const fs::path path = dir.Path() / "Solution.dat";
    ASSERT_TRUE(SiteTree("first secret")->SaveToFile(path.string()));
    // The plain password is nowhere in the file, yet loading under the same home gives it back.
    EXPECT_EQ(ReadTextFile(path).find("first secret"), std::string::npos);
    EXPECT_EQ(LoadedLogin(path).GetPassword(), "first secret");
}

struct LoadCase {
    const char* name;
    std::string content; // written to the file unless empty and missing is set
    // When set, no file is made at the path.
    bool missing;
    // When set, a folder is made at the path instead of a file.
    bool folder;
    // Whether the load returns a tree.
    bool gives;
    // The number of error boxes expected.
    size_t boxes;
};

TEST(ObjNodeFileTest, LoadFailuresTable)
{
    // A missing, empty or non-markup file fails without a box. Only a path that cannot be read as
    // a file shows one.
    const LoadCase cases[] = {
        {"missing file", "", true, false, false, 0},
        {"empty file", "", false, false, false, 0},
        {"not mark-up", "hello", false, false, false, 0},
        {"a folder", "", false, true, false, 1},
        {"text ends at a zero byte", std::string("<NODE name='a'>\0<NODE name='b'>", 31), false,
            false, true, 0},
    };
    for (const LoadCase& c : cases) {
        TempDir dir;
        quillon::CRecordingUi ui;
        const fs::path path = dir.Path() / "t.dat";
        if (c.folder)
            fs::create_directory(path);
        else if (!c.missing)
            WriteTextFile(path, c.content);
        CObjNode holder;
        Tree read(holder.LoadTreeFromFile(path.string()));
        EXPECT_EQ(static_cast<bool>(read), c.gives) << c.name;
        if (read) {
            EXPECT_EQ(read->CountNodes(), 1) << c.name;
        }
        EXPECT_EQ(ui.boxes.size(), c.boxes) << c.name;
        // Whatever the outcome, the holder keeps no children.
        EXPECT_TRUE(holder.GetChildren().IsEmpty()) << c.name;
    }
}

TEST(ObjNodeFileTest, UnreadableFileShowsAnErrorBox)
{
    // Permissions do not stop root from opening the file, so the load would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TempDir dir;
    quillon::CRecordingUi ui;
    const fs::path path = dir.Path() / "t.dat";
    WriteTextFile(path, "<NODE name='a'></NODE>");
    // With no permission bits set, opening the file fails.
    fs::permissions(path, fs::perms::none);
    CObjNode holder;
    // The load returns null and shows one box naming the path.
    EXPECT_EQ(holder.LoadTreeFromFile(path.string()), nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Error");
    EXPECT_NE(ui.boxes[0].text.find(path.string()), std::string::npos);
}

TEST(ObjNodeFileTest, ErrorBoxesShowControlCharactersOfThePathEscaped)
{
    // Folders named with a line break and a terminal's escape: a save that fails and a load that
    // fails say so in one line each, the path as the log writes it; the error handed back keeps the
    // path itself.
    const struct {
        // A label for the failure messages.
        const char* name;
        // When set, the case saves into a missing folder; otherwise it loads from a folder that
        // stands where the file should be.
        bool save;
        // A path component that contains a control character.
        std::string folder;
        // The same component as the box shows it, with the control character written out as an
        // escape.
        std::string shown;
    } cases[] = {
        {"save", true, "line\nbreak", "line\\nbreak"},
        {"load", false, "esc\x1b[31mred", "esc\\x1b[31mred"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        quillon::CRecordingUi ui;
        std::string error;
        if (c.save) {
            // The folder is not there.
            const fs::path path = dir.Path() / c.folder / "t.dat";
            EXPECT_FALSE(SampleTree("x")->SaveToFile(path.string(), &error)) << c.name;
            // The error handed back keeps the raw path, control character and all.
            EXPECT_NE(error.find("/" + c.folder + "/t.dat"), std::string::npos) << c.name;
        } else {
            // A folder where the file is read.
            fs::create_directories(dir.Path() / c.folder / "t.dat");
            CObjNode holder;
            EXPECT_EQ(holder.LoadTreeFromFile((dir.Path() / c.folder / "t.dat").string()), nullptr) << c.name;
        }
        ASSERT_EQ(ui.boxes.size(), 1u) << c.name;
        const std::string& text = ui.boxes[0].text;
        EXPECT_EQ(ui.boxes[0].caption, "Error") << c.name;
        // rfind with position 0 matches only at the start, so the box text must begin with this
        // phrase.
        EXPECT_EQ(text.rfind("An error occurred while ", 0), 0u) << text;
        // The escaped path is followed by ": " and the reason.
        EXPECT_NE(text.find("/" + c.shown + "/t.dat: "), std::string::npos) << text;
        // No raw line break or escape byte reaches the box.
        EXPECT_EQ(text.find_first_of("\n\x1b"), std::string::npos) << text;
    }
}

} // namespace
