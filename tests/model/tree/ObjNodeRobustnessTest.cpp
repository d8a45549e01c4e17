// The reader meets whatever is in a file: it must end, keep its tree sound and never touch memory
// it does not own, whatever the text. Run under the sanitizer build to mean anything.

#include "model/location/FileFilter.h"
#include "model/tree/ObjNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <random>

namespace {

std::string SeedText()
{
    CObjNode root("Solution 'one' & <two>", 1);
    root.SetGuid("{00000000-0000-4000-8000-000000000000}");
    root.SetValue("C:\\Data\\x.dat");
    root.SetProp(1, "a");
    root.SetProp(22, "b=c");
    for (int p = 0; p < 3; ++p) {
        CObjNode* project = root.AddChild("Project " + std::to_string(p));
        project->SetType(2);
        project->SetState(3);
        CObjNode* job = project->AddChild("Job");
        job->SetType(3);
        job->AddChild("Source")->AddChild("Destination")->SetValue("ftp://host/x>y");
    }
    std::string text;
    root.ToMarkup(text);
    return text + "<?xml?><node NAME='lower'></node><NODE/><FOO></FOO>";
}

// Checks the tree a load gave: parents point up, no node is the holder, and it can be written.
void CheckTree(CObjNode* node, CObjNode* parent)
{
    ASSERT_EQ(node->GetParent(), parent);
    for (CObjNode* child : node->GetChildren()) {
        ASSERT_NE(child, nullptr);
        CheckTree(child, node);
    }
}

class CMutator {
public:
    explicit CMutator(uint32_t seed) : m_random(seed) {}

    std::string Mutate(const std::string& seed)
    {
        std::string text = seed;
        const int rounds = 1 + Below(4);
        for (int i = 0; i < rounds; ++i)
            MutateOnce(text);
        return text;
    }

private:
    int Below(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    size_t Position(const std::string& text) { return m_random() % (text.size() + 1); }

    void MutateOnce(std::string& text)
    {
        static const char* const kPieces[] = {"<", ">", "'", "\"", "=", "<NODE ", "</NODE>",
            "<NODE>", "<node", "/", "&#39;", "&#", "&", ";", "op='", "name='", "guid=''", " ", "\r\n", "<>",
            "><", "''", "\0"};
        switch (Below(8)) {
        case 0: // cut the text
            text.resize(Position(text));
            break;
        case 1: { // duplicate a stretch
            const size_t from = Position(text);
            const size_t length = std::min<size_t>(text.size() - from, 1 + Below(200));
            text.insert(Position(text), text.substr(from, length));
            break;
        }
        case 2: { // random bytes
            std::string bytes(1 + Below(8), '\0');
            for (char& c : bytes)
                c = static_cast<char>(m_random());
            text.insert(Position(text), bytes);
            break;
        }
        case 3: { // overwrite bytes
            for (int n = 1 + Below(8); n > 0 && !text.empty(); --n)
                text[m_random() % text.size()] = static_cast<char>(m_random());
            break;
        }
        case 4: { // erase a stretch
            const size_t from = Position(text);
            text.erase(from, std::min<size_t>(text.size() - from, 1 + Below(100)));
            break;
        }
        case 5: // a stray piece of mark-up
        case 6: {
            const char* piece = kPieces[Below(std::size(kPieces))];
            text.insert(Position(text), *piece ? std::string(piece) : std::string(1, '\0'));
            break;
        }
        default: { // swap two stretches' order
            const size_t cut = Position(text);
            text = text.substr(cut) + text.substr(0, cut);
            break;
        }
        }
    }

    std::mt19937 m_random;
};

TEST(ObjNodeRobustnessTest, MutatedTextsNeverCrashOrHang)
{
    const std::string seed = SeedText();
    CMutator mutator(20110301);
    const auto start = std::chrono::steady_clock::now();
    int loaded = 0;
    constexpr int kTexts = 5000;
    for (int i = 0; i < kTexts; ++i) {
        const std::string text = mutator.Mutate(seed);
        CObjNode holder;
        CObjNode* tree = holder.LoadTreeFromText(text);
        ASSERT_TRUE(holder.GetChildren().IsEmpty()) << "text " << i;
        if (!tree)
            continue;
        ++loaded;
        CheckTree(tree, nullptr);
        std::string written;
        tree->ToMarkup(written);
        // What was read once reads again to a tree of the same size.
        CObjNode again;
        CObjNode* reread = again.LoadTreeFromText(written);
        ASSERT_NE(reread, nullptr) << "text " << i;
        EXPECT_EQ(reread->CountNodes(), tree->CountNodes()) << "text " << i;
        reread->DeleteTree();
        tree->DeleteTree();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    RecordProperty("texts", kTexts);
    RecordProperty("loaded", loaded);
    std::printf("%d mutated texts, %d gave a tree, %.2f s\n", kTexts, loaded, seconds.count());
    EXPECT_GT(loaded, kTexts / 10) << "the mutations should leave many texts readable";
}

TEST(ObjNodeRobustnessTest, DeepNestingStopsAtTheDepthLimit)
{
    std::string open;
    for (int i = 0; i < 100000; ++i)
        open += "<NODE>";
    for (const std::string& text : {open, "<NODE name='top'>" + open + "</NODE>"}) {
        CObjNode holder;
        CObjNode* tree = holder.LoadTreeFromText(text);
        ASSERT_NE(tree, nullptr);
        int depth = 1;
        for (CObjNode* node = tree; !node->GetChildren().IsEmpty();
             node = node->GetChildren().GetHead())
            ++depth;
        EXPECT_EQ(depth, CObjNode::kMaxDepth);
        EXPECT_EQ(tree->CountNodes(), CObjNode::kMaxDepth) << "nothing after the limit is read";
        std::string written;
        tree->ToMarkup(written);
        tree->DeleteTree();
    }
}

TEST(ObjNodeRobustnessTest, ElementsAfterADeepBranchAreNotRead)
{
    // Reading stops at the limit as at malformed mark-up: a later sibling is not read either.
    std::string text = "<NODE name='top'>";
    for (int i = 0; i < CObjNode::kMaxDepth + 5; ++i)
        text += "<NODE>";
    for (int i = 0; i < CObjNode::kMaxDepth + 5; ++i)
        text += "</NODE>";
    text += "<NODE name='sibling'></NODE></NODE>";
    CObjNode holder;
    CObjNode* tree = holder.LoadTreeFromText(text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->FindByName("sibling"), nullptr);
    EXPECT_EQ(tree->CountNodes(), CObjNode::kMaxDepth);
    tree->DeleteTree();
}

TEST(ObjNodeRobustnessTest, ATreeAtTheLimitStillReads)
{
    std::string text;
    for (int i = 0; i < CObjNode::kMaxDepth; ++i)
        text += "<NODE>";
    for (int i = 0; i < CObjNode::kMaxDepth; ++i)
        text += "</NODE>";
    text += "<NODE name='second top'></NODE>";
    CObjNode holder;
    CObjNode* tree = holder.LoadTreeFromText(text);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->CountNodes(), CObjNode::kMaxDepth);
    EXPECT_TRUE(holder.GetChildren().IsEmpty());
    tree->DeleteTree();
}

// The quickest of a few runs, in processor time of this thread: the figure least disturbed by
// other work on a shared machine.
double QuickestSeconds(const std::function<void()>& run)
{
    const auto threadSeconds = [] {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        const double start = threadSeconds();
        run();
        const double seconds = threadSeconds() - start;
        best = i == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

struct ScalingCase {
    const char* name;
    int small; // the large run has ten times as many
    // Builds the input of size n and returns the work to time, which checks its own result.
    std::function<std::function<void()>(int n)> prepare;
};

std::function<void()> ReadSiblings(int n)
{
    CObjNode root("root", 1);
    for (int i = 0; i < n; ++i)
        root.AddChild("child " + std::to_string(i))->SetGuid("{G}");
    auto text = std::make_shared<std::string>();
    root.ToMarkup(*text);
    return [text, n] {
        CObjNode holder;
        CObjNode* tree = holder.LoadTreeFromText(*text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->CountNodes(), n + 1);
        EXPECT_EQ(tree->GetChildren().GetTail()->GetName(), "child " + std::to_string(n - 1));
        tree->DeleteTree();
    };
}

std::function<void()> ReadOpText(int n)
{
    CObjNode node("props", 1);
    node.SetGuid("{G}");
    for (int i = 0; i < n; ++i)
        node.SetProp(i, "v" + std::to_string(i));
    auto text = std::make_shared<std::string>();
    node.ToMarkup(*text);
    return [text, n] {
        CObjNode holder;
        CObjNode* tree = holder.LoadTreeFromText(*text);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->GetProperties().size(), static_cast<size_t>(n));
        std::string last;
        EXPECT_TRUE(tree->GetProp(n - 1, last));
        EXPECT_EQ(last, "v" + std::to_string(n - 1));
        tree->DeleteTree();
    };
}

std::function<void()> ReadFilterPairs(int n)
{
    CFileFilter filter;
    std::vector<std::string> folders;
    for (int i = 0; i < n; ++i)
        folders.push_back("/data/folder " + std::to_string(i));
    filter.SetExcludedFolders(folders);
    auto text = std::make_shared<std::string>();
    filter.WriteAttributes(*text);
    return [text, n] {
        CFileFilter read;
        read.ParseAttributes(*text);
        ASSERT_EQ(read.GetExcludedFolders().size(), static_cast<size_t>(n));
        EXPECT_EQ(read.GetExcludedFolders().back(), "/data/folder " + std::to_string(n - 1));
    };
}

std::function<void()> WriteChain(int n)
{
    auto root = std::make_shared<CObjNode>("0", 1);
    CObjNode* node = root.get();
    for (int i = 1; i < n; ++i) {
        node = node->AddChild(std::to_string(i));
        node->SetValue(std::string(1000, 'v'));
    }
    return [root, n] {
        std::string text;
        root->ToMarkup(text);
        EXPECT_GT(text.size(), static_cast<size_t>(n) * 1000);
    };
}

// Reading and writing must stay linear in the size: a reader that copies or erases the unread
// rest per piece, or a writer that copies each subtree once per ancestor, needs seconds to
// minutes for files of this size. Sixteen times the input may take sixteen times as long, with
// room for caches and a noisy machine, but not the 256 times quadratic work takes.
TEST(ObjNodeRobustnessTest, ReadingAndWritingGrowLinearly)
{
    const ScalingCase cases[] = {
        {"sibling elements read", 2000, ReadSiblings},
        {"op text pieces read", 10000, ReadOpText},
        {"filter attribute pairs read", 5000, ReadFilterPairs},
        {"deep chain written", 60, WriteChain},
    };
    for (const ScalingCase& c : cases) {
        const double small = QuickestSeconds(c.prepare(c.small));
        const double large = QuickestSeconds(c.prepare(c.small * 16));
        std::printf("%s: %d in %.4f s, %d in %.4f s, ratio %.1f\n", c.name, c.small, small,
            c.small * 16, large, large / small);
        EXPECT_LT(large, 100 * small) << c.name << ": " << small << " s then " << large << " s";
    }
}

} // namespace
