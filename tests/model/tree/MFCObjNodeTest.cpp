/*
 * Tests CMFCObjNode against a recording tree control, its binary archive and folder listing. Each
 * tree test builds a small node tree and inserts it through CRecordingTree. It then compares the
 * log of control calls, which TakeLog drains between steps so that each expectation sees only the
 * calls of the step before it. Item handles are numbered from 1 in insertion order, so the
 * expected logs name nodes by the order in which they were shown. The archive tests store a filled
 * three-level tree and read it back, then cut or forge images to check that they are refused with
 * a named error. The folder tests build a real directory in a temporary place and compare the
 * sorted children the node adds.
 */
#include "model/location/FileFilter.h"
#include "model/tree/MFCObjNode.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/RecordingTree.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Adds a child through the parent's own AddChild and sets its state. The static cast relies on a
// CMFCObjNode parent making CMFCObjNode children, which the markup round trip checks for loading.
CMFCObjNode* Add(CObjNode* parent, const std::string& name, int32_t state = 0)
{
    auto* node = static_cast<CMFCObjNode*>(parent->AddChild(name));
    node->SetState(state);
    return node;
}

// root
//   a
//     a1
//     a2 (hidden)
//       a21
//   b
//     b1
struct SampleTree {
    // Members initialise in declaration order, so root must come first and each parent before its
    // children. That order is also the order in which the tree control receives them.
    std::unique_ptr<CMFCObjNode> root = std::make_unique<CMFCObjNode>("root", 1);
    CMFCObjNode* a = Add(root.get(), "a");
    CMFCObjNode* a1 = Add(a, "a1");
    // Hidden, so neither a2 nor a21 gets a tree item. With them skipped, the shown nodes take
    // handles root 1, a 2, a1 3, b 4, b1 5.
    CMFCObjNode* a2 = Add(a, "a2", CObjNode::kStateHidden);
    CMFCObjNode* a21 = Add(a2, "a21");
    CMFCObjNode* b = Add(root.get(), "b");
    CMFCObjNode* b1 = Add(b, "b1");
};

std::vector<std::string> TakeLog(CRecordingTree& tree)
{
    std::vector<std::string> log;
    // Swapping out the log leaves it empty, so the next expectation sees only calls made after
    // this one. The drained lines are returned for comparison or simply dropped.
    log.swap(tree.log);
    return log;
}

} // namespace

TEST(MFCObjNodeTest, HiddenRootInsertsNothingAndHiddenChildHidesItsSubtreeOnly)
{
    {
        CRecordingTree tree;
        SampleTree sample;
        // With the root hidden, the walk inserts nothing at all, even though no child is hidden
        // itself.
        sample.root->SetState(CObjNode::kStateHidden);
        sample.root->InsertIntoTree(tree, false);
        EXPECT_TRUE(tree.items.empty());
    }
    CRecordingTree tree;
    SampleTree sample;
    sample.root->InsertIntoTree(tree, false);
    // "under 0" marks the root item as having no parent. a2 is missing, and so is a21 under it,
    // which is why b follows a1 as item 4.
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{
                                 "insert root under 0 image 0/0",
                                 "insert a under 1 image 0/0",
                                 "insert a1 under 2 image 0/0",
                                 "insert b under 1 image 0/0",
                                 "insert b1 under 4 image 0/0",
                             }));
    // items is zero-based while handles start at 1, so items[2] is handle 3, the one given to a1.
    EXPECT_EQ(tree.items[2]->node, sample.a1) << "the node is the item's data";
    EXPECT_EQ(sample.a1->GetTreeItem(), CRecordingTree::Handle(3));
    EXPECT_EQ(sample.a2->GetTreeItem(), kNoTreeItem);
    EXPECT_EQ(sample.a21->GetTreeItem(), kNoTreeItem);
}

TEST(MFCObjNodeTest, RefreshFlagAndModifiedBitDecideWhichTextsAreSetAgain)
{
    CRecordingTree tree;
    SampleTree sample;
    sample.a1->SetModified(CObjNode::kModifiedName | 4);
    sample.root->InsertIntoTree(tree, false);
    TakeLog(tree);
    // A first insertion sets the text anyway and does not clear the name bit.
    EXPECT_EQ(sample.a1->GetModified(), CObjNode::kModifiedName | 4)
        << "a first insertion leaves the bit for the next pass";

    // Without refresh, only a node with an item and the name bit gets its text set again, and only
    // that bit is cleared: kModifiedName | 4 becomes 4.
    sample.root->InsertIntoTree(tree, false);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"text 3 a1"});
    EXPECT_EQ(sample.a1->GetModified(), 4u) << "only bit 1 is cleared";

    sample.b->SetName("renamed");
    sample.root->InsertIntoTree(tree, false);
    EXPECT_TRUE(TakeLog(tree).empty()) << "a new name without bit 1 is not shown";
    sample.b->SetModified(CObjNode::kModifiedName);
    sample.root->InsertIntoTree(tree, false);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"text 4 renamed"});

    // With refresh, every shown item's text is set again in pre-order, whatever its modified bits.
    sample.root->InsertIntoTree(tree, true);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{"text 1 root", "text 2 a", "text 3 a1",
                                 "text 4 renamed", "text 5 b1"}));

    // A node added later is inserted under its parent's item, after the existing children.
    Add(sample.a, "a3");
    // a3 is the only node without an item, so it alone is inserted, under a's handle 2.
    sample.root->InsertIntoTree(tree, false);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"insert a3 under 2 image 0/0"});
}

TEST(MFCObjNodeTest, ImageZeroKeepsDefaultsAndNegativeSelectedImageFollowsImage)
{
    CRecordingTree tree;
    CMFCObjNode root("root", 1);
    CMFCObjNode* plain = Add(&root, "plain");
    // An image of 0 keeps both images at their defaults even when a selected image is given, so
    // plain shows 0/0 and not 0/4.
    plain->SetImages(0, 4);
    CMFCObjNode* same = Add(&root, "same");
    // A negative selected image takes the image's value: 5/-1 is shown as 5/5.
    same->SetImages(5, -1);
    CMFCObjNode* own = Add(&root, "own");
    own->SetImages(5, 6);
    CMFCObjNode* hidden = Add(&root, "hidden", CObjNode::kStateHidden);
    hidden->SetImages(7, 7);
    root.InsertIntoTree(tree, false);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{
                                 "insert root under 0 image 0/0",
                                 "insert plain under 1 image 0/0",
                                 "insert same under 1 image 5/5",
                                 "insert own under 1 image 5/6",
                             }));

    same->SetImages(8, -1);
    // same is item 3 (root 1, plain 2). Updating it without recursion sends exactly one image
    // call.
    same->UpdateItemImages(tree, false);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"image 3 8/8"});
    root.SetImages(7, -1);
    root.UpdateItemImages(tree, false);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"image 1 7/7"}) << "not recursive";
    // The recursive pass sends nothing for plain, whose image is 0, and so reaches handles 1, 3
    // and 4 only.
    root.UpdateItemImages(tree, true);
    EXPECT_EQ(TakeLog(tree),
        (std::vector<std::string>{"image 1 7/7", "image 3 8/8", "image 4 5/6"}));
    root.SetState(CObjNode::kStateHidden);
    root.UpdateItemImages(tree, true);
    EXPECT_TRUE(TakeLog(tree).empty()) << "a hidden node is skipped with its subtree";
}

TEST(MFCObjNodeTest, SelectFlaggedAndSelectByGuid)
{
    CRecordingTree tree;
    SampleTree sample;
    sample.root->InsertIntoTree(tree, false);
    TakeLog(tree);
    // With no marked node, nothing is returned and no select call is made.
    EXPECT_EQ(sample.root->SelectFlagged(tree), nullptr);
    EXPECT_TRUE(TakeLog(tree).empty());

    // a21 is marked but has no item under the hidden a2. The pre-order walk therefore passes over
    // it and stops at b before it reaches b1.
    sample.a21->SetState(sample.a21->GetState() | CObjNode::kStateMarked);
    sample.b1->SetState(CObjNode::kStateMarked);
    sample.b->SetState(CObjNode::kStateMarked);
    EXPECT_EQ(sample.root->SelectFlagged(tree), sample.b)
        << "pre-order; a marked node without an item does not count";
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"select 4"});

    sample.b1->SetGuid("{B1}");
    sample.a21->SetGuid("{A21}");
    // SelectByGuid finds the node anywhere in the subtree but selects it only when it has an item.
    // b1 is selected as handle 5, while a21 is returned with no call.
    EXPECT_EQ(CMFCObjNode::SelectByGuid(sample.root.get(), "{B1}", tree), sample.b1);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"select 5"});
    EXPECT_EQ(CMFCObjNode::SelectByGuid(sample.root.get(), "{A21}", tree), sample.a21)
        << "found though not shown";
    EXPECT_TRUE(TakeLog(tree).empty());
    EXPECT_EQ(CMFCObjNode::SelectByGuid(sample.root.get(), "{NONE}", tree), nullptr);
    EXPECT_EQ(CMFCObjNode::SelectByGuid(sample.root.get(), "", tree), nullptr);
    EXPECT_TRUE(TakeLog(tree).empty());
}

TEST(MFCObjNodeTest, ApplyCheckStateOnlyOnCheckBoxControls)
{
    {
        // A control built without check boxes must get no check call at all, even for a checked
        // node.
        CRecordingTree tree(false);
        SampleTree sample;
        sample.a1->SetState(CObjNode::kStateChecked);
        sample.root->InsertIntoTree(tree, false);
        sample.root->ApplyCheckState(tree);
        for (const std::string& line : tree.log)
            EXPECT_EQ(line.rfind("check", 0), std::string::npos) << line;
    }
    // Every shown node gets a call, on or off by its own checked bit. a1 (3) and b (4) are on, the
    // marked bit on b plays no part, and a21 has no item.
    CRecordingTree tree(true);
    SampleTree sample;
    sample.a1->SetState(CObjNode::kStateChecked);
    sample.a21->SetState(CObjNode::kStateChecked);
    sample.b->SetState(CObjNode::kStateChecked | CObjNode::kStateMarked);
    sample.root->InsertIntoTree(tree, false);
    TakeLog(tree);
    sample.root->ApplyCheckState(tree);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{"check 1 off", "check 2 off", "check 3 on",
                                 "check 4 on", "check 5 off"}));
    sample.b->SetState(0);
    // Applied to b alone, only b and its subtree, handles 4 and 5, are set.
    sample.b->ApplyCheckState(tree);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{"check 4 off", "check 5 off"}));
}

TEST(MFCObjNodeTest, ExpandDeleteAndClearItems)
{
    CRecordingTree tree;
    SampleTree sample;
    sample.root->InsertIntoTree(tree, false);
    TakeLog(tree);
    // ExpandPath expands from the root down to the node itself, so a1's path is handles 1, 2, 3.
    sample.a1->ExpandPath(tree);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{"expand 1", "expand 2", "expand 3"}));
    // a2 and a21 have no item, so only their shown ancestors, root and a, are expanded.
    sample.a21->ExpandPath(tree);
    EXPECT_EQ(TakeLog(tree), (std::vector<std::string>{"expand 1", "expand 2"}));
    sample.b1->SelectInTree(tree);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"select 5"});

    // Deleting a sends one delete call for its item and unlinks a from root, leaving b as the only
    // child.
    CMFCObjNode::DeleteFromTree(tree, sample.a);
    EXPECT_EQ(TakeLog(tree), std::vector<std::string>{"delete 2"});
    EXPECT_EQ(sample.root->GetChildren().GetCount(), 1u);
    EXPECT_EQ(sample.root->GetChildren().GetHead(), sample.b);
    // A null node is accepted and makes no call.
    CMFCObjNode::DeleteFromTree(tree, nullptr);

    // ClearTreeItems resets the handles across the whole subtree. A node without an item then
    // ignores SelectInTree.
    sample.root->ClearTreeItems();
    EXPECT_EQ(sample.root->GetTreeItem(), kNoTreeItem);
    EXPECT_EQ(sample.b1->GetTreeItem(), kNoTreeItem);
    sample.b1->SelectInTree(tree);
    EXPECT_TRUE(TakeLog(tree).empty());
}

TEST(MFCObjNodeTest, DocAndNoteInMarkupAndCopies)
{
    CMFCObjNode node("n", 4);
    // The apostrophe and the ">" check that markup escaping writes numeric entities inside the
    // quoted attributes.
    node.SetDoc("/data/it's");
    node.SetNote("note > 1");
    node.SetImages(3, 4);
    node.SetValue("v");
    std::string markup;
    node.ToMarkup(markup);
    EXPECT_NE(markup.find("op=''  doc='/data/it&#39;s' note='note &#62; 1' >"), std::string::npos)
        << markup;

    CMFCObjNode holder;
    // LoadTreeFromText returns a new tree the caller owns. It is built with the holder's class, so
    // the dynamic cast must succeed.
    std::unique_ptr<CObjNode> read(holder.LoadTreeFromText(markup));
    auto* back = dynamic_cast<CMFCObjNode*>(read.get());
    ASSERT_NE(back, nullptr) << "the holder's class makes the nodes";
    EXPECT_EQ(back->GetDoc(), "/data/it's");
    EXPECT_EQ(back->GetNote(), "note > 1");
    // ReadAttribute returns true only for names this class handles, such as doc.
    EXPECT_TRUE(back->ReadAttribute("doc", "x"));
    EXPECT_FALSE(back->ReadAttribute("other", "x"));

    CMFCObjNode copy;
    copy.SetTreeItem(CRecordingTree::Handle(9));
    // CopyFrom copies only the base node fields such as name and value. Doc and images stay at
    // their defaults, and the handle 9 stays.
    copy.CopyFrom(node);
    EXPECT_EQ(copy.GetName(), "n");
    EXPECT_EQ(copy.GetValue(), "v");
    EXPECT_EQ(copy.GetDoc(), "") << "CopyFrom copies the node fields only";
    EXPECT_EQ(copy.GetImage(), 0);
    // CopyFromNode adds doc, note and both images. It does not take a tree item and clears the
    // copy's own handle 9.
    copy.CopyFromNode(node);
    EXPECT_EQ(copy.GetDoc(), "/data/it's");
    EXPECT_EQ(copy.GetNote(), "note > 1");
    EXPECT_EQ(copy.GetImage(), 3);
    EXPECT_EQ(copy.GetSelectedImage(), 4);
    EXPECT_EQ(copy.GetTreeItem(), kNoTreeItem);

    copy.SetTreeItem(CRecordingTree::Handle(9));
    // Reset clears the item, doc, images and name but keeps the value.
    copy.Reset();
    EXPECT_EQ(copy.GetTreeItem(), kNoTreeItem);
    EXPECT_EQ(copy.GetDoc(), "");
    EXPECT_EQ(copy.GetImage(), 0);
    EXPECT_EQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetValue(), "v") << "the value stays";
}

namespace {

void FillNode(CMFCObjNode* node, const std::string& tag, int n)
{
    // Every field gets a value derived from n, so a field that is lost or swapped between nodes
    // shows up. The selected image is the negated image.
    node->SetImages(n, -n);
    node->SetDoc("/doc/" + tag);
    node->SetNote("note " + tag);
    node->SetName(tag);
    node->SetValue("value " + tag);
    node->SetSpareText("spare " + tag);
    node->SetSibIndex(n * 10);
    node->SetType(n % 5 + 1);
    node->SetState(n & 15);
    node->SetGuid("{GUID-" + tag + "}");
    // The high bit checks that all 32 bits of the modified word survive the archive.
    node->SetModified(0x80000000u | n);
    node->SetSpare(-n);
    node->SetText("text " + tag);
}

void ExpectSameTree(const CMFCObjNode& a, const CMFCObjNode& b, const std::string& where)
{
    EXPECT_EQ(a.GetImage(), b.GetImage()) << where;
    EXPECT_EQ(a.GetSelectedImage(), b.GetSelectedImage()) << where;
    EXPECT_EQ(a.GetDoc(), b.GetDoc()) << where;
    EXPECT_EQ(a.GetNote(), b.GetNote()) << where;
    EXPECT_EQ(a.GetName(), b.GetName()) << where;
    EXPECT_EQ(a.GetValue(), b.GetValue()) << where;
    EXPECT_EQ(a.GetSpareText(), b.GetSpareText()) << where;
    EXPECT_EQ(a.GetSibIndex(), b.GetSibIndex()) << where;
    EXPECT_EQ(a.GetType(), b.GetType()) << where;
    EXPECT_EQ(a.GetState(), b.GetState()) << where;
    EXPECT_EQ(a.GetGuid(), b.GetGuid()) << where;
    EXPECT_EQ(a.GetModified(), b.GetModified()) << where;
    EXPECT_EQ(a.GetSpare(), b.GetSpare()) << where;
    EXPECT_EQ(a.GetText(), b.GetText()) << where;
    // b is the loaded tree. Its tree item, op and properties are not archived, so they must be
    // empty even though the source root has a handle and a property.
    EXPECT_EQ(b.GetTreeItem(), kNoTreeItem) << where;
    EXPECT_EQ(b.GetOp(), "") << where;
    EXPECT_TRUE(b.GetProperties().empty()) << where;
    // The counts are asserted first so the paired iterators never run past b's list. The path
    // string names the failing node in each message.
    ASSERT_EQ(a.GetChildren().GetCount(), b.GetChildren().GetCount()) << where;
    auto ita = a.GetChildren().begin();
    auto itb = b.GetChildren().begin();
    for (; ita != a.GetChildren().end(); ++ita, ++itb) {
        // Each loaded child must point back at its loaded parent.
        EXPECT_EQ((*itb)->GetParent(), &b) << where;
        const auto* childB = dynamic_cast<const CMFCObjNode*>(*itb);
        ASSERT_NE(childB, nullptr) << where;
        ExpectSameTree(
            *static_cast<const CMFCObjNode*>(*ita), *childB, where + "/" + (*ita)->GetName());
    }
}

// root with two children, each with two children, one of those with one more: three levels
// below the root, texts of every length class.
std::unique_ptr<CMFCObjNode> ThreeLevelTree()
{
    auto root = std::make_unique<CMFCObjNode>();
    FillNode(root.get(), "root", 1);
    // n counts on from 2, giving a 2, a1 3, a2 4, b 5, b1 6 and b2 7.
    int n = 2;
    for (const char* a : {"a", "b"}) {
        CMFCObjNode* child = Add(root.get(), a);
        FillNode(child, a, n++);
        for (const char* b : {"1", "2"}) {
            CMFCObjNode* grandchild = Add(child, std::string(a) + b);
            FillNode(grandchild, std::string(a) + b, n++);
        }
    }
    // b1 is the first child of the last child, b.
    CObjNode* b1 = root->GetChildren().GetTail()->GetChildren().GetHead();
    CMFCObjNode* deep = Add(b1, "deep");
    FillNode(deep, "deep", 99);
    // The 300-character note and the 70000-character text make the archive write its longer length
    // prefixes as well as the one-byte one.
    deep->SetNote(std::string(300, 'n'));
    deep->SetText(std::string(70000, 't'));
    root->SetProp(3, "x");
    root->SetTreeItem(CRecordingTree::Handle(1));
    return root;
}

} // namespace

TEST(MFCObjNodeTest, StoreThenLoadGivesTheTreeBack)
{
    const std::unique_ptr<CMFCObjNode> tree = ThreeLevelTree();
    CNodeArchive out;
    // Store writes into an archive built empty for writing, and GetError names the cause when it
    // fails.
    ASSERT_TRUE(tree->Store(out)) << out.GetError();

    CNodeArchive in(out.GetBytes());
    CMFCObjNode back;
    // Serialize on an archive built from bytes reads. AtEnd then shows that the whole image was
    // consumed.
    ASSERT_TRUE(back.Serialize(in)) << in.GetError();
    EXPECT_TRUE(in.AtEnd());
    ExpectSameTree(*tree, back, "root");

    // A loaded node appends the image's children after its own.
    CNodeArchive again(out.GetBytes());
    CMFCObjNode holder;
    Add(&holder, "existing");
    // holder already has one child, and Load adds the image's two children after it, giving 3 in
    // all.
    ASSERT_TRUE(holder.Load(again));
    ASSERT_EQ(holder.GetChildren().GetCount(), 3u);
    EXPECT_EQ(holder.GetChildren().GetHead()->GetName(), "existing");
}

TEST(MFCObjNodeTest, ArchiveLayoutIsLittleEndianWithCountedTexts)
{
    CMFCObjNode node;
    // 0x01020304 must come out as 04 03 02 01 and -1 as four 0xff bytes. The name "ab" is written
    // as a count byte followed by its characters.
    node.SetImages(0x01020304, -1);
    node.SetName("ab");
    CNodeArchive out;
    ASSERT_TRUE(node.Store(out));
    const std::string expected = std::string("\x04\x03\x02\x01", 4)
        + std::string("\xff\xff\xff\xff", 4) + std::string(1, '\0') + std::string(1, '\0')
        + std::string("\x02" "ab") + std::string(1, '\0')
        + std::string(1, '\0') + std::string(12, '\0') + std::string(1, '\0') + std::string(8, '\0')
        + std::string(1, '\0') + std::string(4, '\0');
    EXPECT_EQ(out.GetBytes(), expected);

    struct Case {
        size_t length;
        std::string prefix;
    };
    // Each case pairs a text length with the prefix written before it. The lengths sit on each
    // side of the points where the prefix grows.
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {254, "\xfe"},
        {255, std::string("\xff\xff\x00", 3)},
        {65533, "\xff\xfd\xff"},
        {65534, std::string("\xff\xff\xff\xfe\xff\x00\x00", 7)},
        {70000, std::string("\xff\xff\xff\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        CNodeArchive text;
        ASSERT_TRUE(text.WriteString(std::string(c.length, 'x')));
        EXPECT_EQ(text.GetBytes().substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(text.GetBytes().size(), c.prefix.size() + c.length) << c.length;
        // Each text must read back at its full length and leave no bytes behind.
        CNodeArchive read(text.GetBytes());
        std::string back;
        ASSERT_TRUE(read.ReadString(back)) << c.length;
        EXPECT_EQ(back.size(), c.length);
        EXPECT_TRUE(read.AtEnd());
    }
}

TEST(MFCObjNodeTest, TruncatedOrForeignImagesAreRefused)
{
    const std::unique_ptr<CMFCObjNode> tree = ThreeLevelTree();
    CNodeArchive out;
    ASSERT_TRUE(tree->Store(out));
    const std::string& bytes = out.GetBytes();
    // Every cut, including one inside the long text and one before the last byte.
    for (size_t length = 0; length < bytes.size();
         length += (length < 200 || length + 200 > bytes.size()) ? 1 : 97) {
        CNodeArchive in(bytes.substr(0, length));
        CMFCObjNode back;
        EXPECT_FALSE(back.Load(in)) << "cut at " << length;
        // The archive itself must record the failure, not just the false return.
        EXPECT_TRUE(in.Failed()) << "cut at " << length;
    }

    struct Foreign {
        const char* what;
        std::string bytes;
        const char* error;
    };
    CMFCObjNode empty;
    CNodeArchive emptyOut;
    ASSERT_TRUE(empty.Store(emptyOut));
    // The last four bytes of an empty node's image are its child count, and these variants
    // overwrite them.
    std::string hugeCount = emptyOut.GetBytes();
    hugeCount.replace(hugeCount.size() - 4, 4, "\xff\xff\xff\x7f");
    std::string negativeCount = emptyOut.GetBytes();
    negativeCount.replace(negativeCount.size() - 4, 4, "\xff\xff\xff\xff");
    std::string oneChildNoRoom = emptyOut.GetBytes();
    oneChildNoRoom.replace(oneChildNoRoom.size() - 4, 4, std::string("\x01\x00\x00\x00", 4));
    // A count of one followed by zero bytes too few for a whole child must fail as a child-count
    // error.
    oneChildNoRoom += std::string(38, '\0');
    // Image and selected image, before the first text.
    const std::string ints(8, '\0');
    // Each forged image must fail with an error naming its cause, and no partial child may be left
    // on the node.
    const Foreign cases[] = {
        {"huge child count", hugeCount, "child nodes"},
        {"negative child count", negativeCount, "child nodes"},
        {"a child count the bytes cannot hold", oneChildNoRoom, "child nodes"},
        {"wide-character text", ints + std::string("\xff\xfe\xff", 3) + "abc", "wide"},
        {"64-bit text length", ints + std::string("\xff\xff\xff\xff\xff\xff\xff", 7), "64-bit"},
        {"text longer than the image", ints + std::string("\xff\x10\x00", 3) + "abc",
            "ends early"},
        {"text file", "<NODE name='x'></NODE>", "ends early"},
    };
    for (const Foreign& c : cases) {
        CNodeArchive in(c.bytes);
        CMFCObjNode back;
        EXPECT_FALSE(back.Load(in)) << c.what;
        EXPECT_NE(in.GetError().find(c.error), std::string::npos)
            << c.what << ": " << in.GetError();
        EXPECT_TRUE(back.GetChildren().IsEmpty()) << c.what;
    }

    // Nesting deeper than a tree may be: each node one child, far more levels than allowed.
    {
        std::string nested;
        const std::string node = std::string(8, '\0') + std::string(5, '\0') + std::string(12, '\0')
            + std::string(1, '\0') + std::string(8, '\0') + std::string(1, '\0');
        // Builds kMaxDepth + 6 nested nodes, each declaring one child, then a last node with none.
        // The image is well formed except for its depth.
        for (int i = 0; i <= CObjNode::kMaxDepth + 5; ++i)
            nested += node + std::string("\x01\x00\x00\x00", 4);
        nested += node + std::string(4, '\0');
        CNodeArchive in(nested);
        CMFCObjNode back;
        EXPECT_FALSE(back.Load(in));
        EXPECT_NE(in.GetError().find("too deeply"), std::string::npos) << in.GetError();
    }

    CNodeArchive loading(bytes);
    // An archive's direction is fixed by how it was built: one built from bytes only loads, and
    // one built empty only stores.
    EXPECT_FALSE(tree->Store(loading)) << "an archive that loads cannot store";
    CNodeArchive storing;
    CMFCObjNode back;
    EXPECT_FALSE(back.Load(storing)) << "an archive that stores cannot load";
}

// ---------------------------------------------------------------------------------------------
// Folder listing

namespace {

// Flattens a child to its name, folder bit and child count so that listings compare as plain
// values.
struct ChildView {
    std::string name;
    bool folder;
    size_t children;
};

std::vector<ChildView> Children(const CObjNode* node)
{
    std::vector<ChildView> result;
    for (const CObjNode* child : node->GetChildren())
        result.push_back({child->GetName(), (child->GetState() & CObjNode::kStateFolder) != 0,
            child->GetChildren().GetCount()});
    return result;
}

// Both operators sit in the anonymous namespace with ChildView, so gtest finds them by
// argument-dependent lookup for the comparison and the failure message.
bool operator==(const ChildView& a, const ChildView& b)
{
    return a.name == b.name && a.folder == b.folder && a.children == b.children;
}

std::ostream& operator<<(std::ostream& out, const ChildView& view)
{
    return out << "{" << view.name << (view.folder ? " folder " : " file ") << view.children << "}";
}

// top/
//   .config/          (hidden folder)
//     settings
//   .hidden           (hidden file)
//   a.b/              (folder with a dot)
//     inner.txt
//   file.obj
//   link.txt -> notes.txt
//   loop -> .         (link to its own folder)
//   notes.txt
//   sub/
//     a.b             (file with a dot)
//     deeper/
//       x.TMP
void MakeSampleFolder(const fs::path& top)
{
    WriteTextFile(top / ".config" / "settings", "s");
    WriteTextFile(top / ".hidden", "h");
    WriteTextFile(top / "a.b" / "inner.txt", "i");
    WriteTextFile(top / "file.obj", "o");
    WriteTextFile(top / "notes.txt", "0123456789");
    fs::create_symlink("notes.txt", top / "link.txt");
    // loop points at its own folder, so a walk that followed folder links would never end.
    fs::create_directory_symlink(".", top / "loop");
    WriteTextFile(top / "sub" / "a.b", "ab");
    WriteTextFile(top / "sub" / "deeper" / "x.TMP", "x");
}

} // namespace

TEST(MFCObjNodeTest, AddFolderContentsListsTheWholeTreeSorted)
{
    TempDir dir;
    const fs::path top = dir.Path() / "top";
    MakeSampleFolder(top);

    CMFCObjNode root("ROOT", 1);
    root.AddFolderContents(top.string() + "/", nullptr);
    // Folders and files sort together by name. The folder a.b is listed as "a" while sub/a.b, a
    // file, keeps its full name, and links appear as files, loop included.
    EXPECT_EQ(Children(&root), (std::vector<ChildView>{
                                   {".config", true, 1},
                                   {".hidden", false, 0},
                                   {"a", true, 1},
                                   {"file.obj", false, 0},
                                   {"link.txt", false, 0},
                                   {"loop", false, 0},
                                   {"notes.txt", false, 0},
                                   {"sub", true, 2},
                               }));
    std::set<std::string> guids;
    std::vector<CMFCObjNode*> all;
    // ForEach visits the root too, so the unique GUIDs must number all entries but one.
    root.ForEach(
        [&](CObjNode* node, void*) { all.push_back(static_cast<CMFCObjNode*>(node)); }, nullptr);
    for (CMFCObjNode* node : all) {
        if (node == &root)
            continue;
        EXPECT_EQ(node->GetGuid().size(), 38u) << node->GetName();
        guids.insert(node->GetGuid());
    }
    EXPECT_EQ(guids.size(), all.size() - 1) << "every entry has its own GUID";

    auto* folder = static_cast<CMFCObjNode*>(CObjNode::FindNodeByName(&root, "a"));
    ASSERT_NE(folder, nullptr);
    // Doc keeps the native path with no trailing separator, while a folder's location ends in "/".
    EXPECT_EQ(folder->GetDoc(), top.string() + "/a.b") << "native path, \"/\" kept";
    EXPECT_EQ(folder->GetLocation().GetPath(), top.string() + "/a.b/");
    EXPECT_TRUE(folder->GetLocation().GetFileInfo().IsFolder());
    auto* file = static_cast<CMFCObjNode*>(CObjNode::FindNodeByName(&root, "a.b"));
    ASSERT_NE(file, nullptr) << "a file keeps its full name";
    EXPECT_EQ(file->GetDoc(), top.string() + "/sub/a.b");
    auto* notes = static_cast<CMFCObjNode*>(CObjNode::FindNodeByName(&root, "notes.txt"));
    EXPECT_EQ(notes->GetLocation().GetFileInfo().GetSize(), 10u);
    EXPECT_EQ(notes->GetLocation().GetPath(), top.string() + "/notes.txt");
    EXPECT_NE(CObjNode::FindNodeByName(&root, "x.TMP"), nullptr);
    // loop has no children and is not a folder, so the link was not followed.
    EXPECT_TRUE(CObjNode::FindNodeByName(&root, "loop")->GetChildren().IsEmpty())
        << "a link to a folder is never entered";
}

TEST(MFCObjNodeTest, AddFolderContentsAppliesTheFilter)
{
    TempDir dir;
    const fs::path top = dir.Path() / "top";
    MakeSampleFolder(top);

    CFileFilter filter;
    filter.SetDefaults();
    // Exclusion ignores case: x.TMP is dropped by "tmp".
    filter.SetExcludeText("obj tmp");
    // The excluded folder is given with SUB in upper case and still drops deeper, which leaves sub
    // with only a.b.
    filter.SetExcludedFolders({top.string() + "/SUB/deeper"});
    CMFCObjNode root("ROOT", 1);
    root.AddFolderContents(top.string(), &filter);
    EXPECT_EQ(Children(&root), (std::vector<ChildView>{
                                   {".config", true, 1},
                                   {".hidden", false, 0},
                                   {"a", true, 1},
                                   {"link.txt", false, 0},
                                   {"loop", false, 0},
                                   {"notes.txt", false, 0},
                                   {"sub", true, 1},
                               }));
    EXPECT_EQ(CObjNode::FindNodeByName(&root, "deeper"), nullptr) << "excluded folder";

    // Without sub-folders, every folder is left out, the hidden .config included, not just their
    // contents.
    filter.SetIncludeSubFolders(0);
    CMFCObjNode flat("ROOT", 1);
    flat.AddFolderContents(top.string(), &filter);
    EXPECT_EQ(Children(&flat), (std::vector<ChildView>{
                                   {".hidden", false, 0},
                                   {"link.txt", false, 0},
                                   {"loop", false, 0},
                                   {"notes.txt", false, 0},
                               }))
        << "no folder at all without sub-folders";
}

TEST(MFCObjNodeTest, AddFolderContentsOfNothingGivesNoChildren)
{
    TempDir dir;
    CMFCObjNode root("ROOT", 1);
    // A missing path, a drive-letter path and a plain file each add nothing.
    root.AddFolderContents(dir.Str() + "/missing", nullptr);
    root.AddFolderContents("C:/Windows", nullptr);
    WriteTextFile(dir.Path() / "file.txt", "x");
    root.AddFolderContents(dir.Str() + "/file.txt", nullptr);
    EXPECT_TRUE(root.GetChildren().IsEmpty());
}

TEST(MFCObjNodeTest, AddFolderContentsOfAShareKeepsSharePaths)
{
    TempHome home;
    const fs::path top = home.Path() / "exported";
    MakeSampleFolder(top);
    FakeMountTable mounts({top.string()});
    // Maps the share \\srv\data to the exported folder, which the fake mount table lists as
    // mounted.
    ASSERT_TRUE(quillon::CSettingsStore(quillon::kShareMapProgramKey)
                    .Write(quillon::kShareMapSection, "\\\\srv\\data", top.string()));

    CMFCObjNode root("ROOT", 1);
    root.AddFolderContents("\\\\srv\\data\\", nullptr);
    // The share lists the same eight entries as the folder itself, but every path stays in share
    // form with backslashes.
    ASSERT_EQ(root.GetChildren().GetCount(), 8u);
    auto* inner = static_cast<CMFCObjNode*>(CObjNode::FindNodeByName(&root, "inner.txt"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetDoc(), "\\\\srv\\data\\a.b\\inner.txt");
    EXPECT_TRUE(inner->GetLocation().IsUncPath());
    EXPECT_EQ(inner->GetLocation().GetPath(), "\\\\srv\\data\\a.b\\inner.txt");
    EXPECT_TRUE(inner->GetLocation().Exists()) << "the path works through the resolver again";

    CMFCObjNode none("ROOT", 1);
    // A share with no mapping adds nothing.
    none.AddFolderContents("\\\\srv\\unknown", nullptr);
    EXPECT_TRUE(none.GetChildren().IsEmpty());
}
