/*
 * Checks CObjNode's mark-up writer and reader, the op property text, tree lookups and edits,
 * cloning, guid regeneration and MakeUniqueName numbering. ToMarkup appends a fixed attribute
 * order, byte for byte. LoadTreeFromText reads through a holder node, whose CreateChild sets the
 * class of every read node, and the holder keeps none of them. The caller owns the returned tree
 * and frees it with DeleteTree, here through the Tree alias. CTestNode shows how a subclass
 * appends one pair of its own on write and claims it on read.
 */
#include "model/tree/ObjNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Braced guids of 38 characters, the same length as the ones the node generates.
const char kGuidA[] = "{0A1B2C3D-0000-4000-8000-000000000001}";
const char kGuidB[] = "{0A1B2C3D-0000-4000-8000-000000000002}";

// A node class of its own, as the tree classes of the programs are: its children are of its class
// and it adds one pair after the node's own.
class CTestNode : public CObjNode {
public:
    // Makes the children of a CTestNode, including the ones the reader creates, CTestNode as well.
    CObjNode* CreateChild() const override { return new CTestNode(); }
    // The doc pair comes after the base pairs, which is where SubclassPairFollowsWithTwoBlanks
    // expects it.
    void WriteAttributes(std::string& out) const override
    {
        CObjNode::WriteAttributes(out);
        out += FormatAttribute("doc", m_doc);
    }
    bool ReadAttribute(const std::string& key, const std::string& value) override
    {
        // Base keys are tried first, so a subclass key cannot shadow name, guid and the rest.
        if (CObjNode::ReadAttribute(key, value))
            return true;
        // Returning false leaves the key unclaimed; the reader ignores such keys.
        if (key != "doc")
            return false;
        m_doc = value;
        return true;
    }
    std::string m_doc;
};

// Owns a loaded tree for the length of a test.
struct TreeDeleter {
    // Frees the tree through DeleteTree; a null from a failed load is skipped.
    void operator()(CObjNode* node) const
    {
        if (node)
            node->DeleteTree();
    }
};
using Tree = std::unique_ptr<CObjNode, TreeDeleter>;

// The holder is a local, yet the returned tree outlives it, because the holder keeps no node of
// the tree, as the EXPECT checks.
Tree Load(const std::string& text)
{
    CObjNode holder;
    Tree tree(holder.LoadTreeFromText(text));
    EXPECT_TRUE(holder.GetChildren().IsEmpty()) << "holder keeps no node";
    return tree;
}

TEST(ObjNodeMarkupTest, TwoLevelTreeIsWrittenByteForByte)
{
    CObjNode root("Solution", 1);
    root.SetValue("C:\\Data");
    root.SetGuid(kGuidA);
    root.SetSibIndex(3);
    // The two flags are written together as state='3'.
    root.SetState(CObjNode::kStateMarked | CObjNode::kStateChecked);
    root.SetProp(2, "b");
    // Keys are ordered as text, so "10" comes before "2": op='10=a;2=b;'.
    root.SetProp(10, "a");
    CObjNode* child = root.AddChild("Project");
    child->SetType(2);
    child->SetGuid(kGuidB);
    child->SetModified(1);
    child->SetSibIndex(-1);

    // The leading "x" shows that ToMarkup appends to the string rather than replacing it.
    std::string out = "x";
    root.ToMarkup(out);
    // Each element starts with \r\n and "<NODE" followed by two blanks, with its pairs in a fixed
    // order. A child is written inside its parent, before the parent's close tag.
    EXPECT_EQ(out,
        "x\r\n<NODE  name='Solution' value='C:\\Data' guid='" + std::string(kGuidA)
            + "' sibindex='3' type='1' modified='0' state='3' op='10=a;2=b;' >"
              "\r\n<NODE  name='Project' value='' guid='"
            + kGuidB
            + "' sibindex='-1' type='2' modified='1' state='0' op='' ></NODE></NODE>");
    EXPECT_EQ(root.GetOp(), "10=a;2=b;") << "the writer rebuilds op from the map";
}

TEST(ObjNodeMarkupTest, SubclassPairFollowsWithTwoBlanks)
{
    CTestNode node;
    node.SetName("n");
    node.SetGuid(kGuidA);
    node.m_doc = "C:\\d";
    std::string out;
    node.ToMarkup(out);
    // The subclass pair follows op='' after two blanks, and one blank comes before the closing >.
    EXPECT_EQ(out,
        "\r\n<NODE  name='n' value='' guid='" + std::string(kGuidA)
            + "' sibindex='0' type='0' modified='0' state='0' op=''  doc='C:\\d' ></NODE>");
}

TEST(ObjNodeMarkupTest, EveryAttributeAndThePropertyMapRoundTrip)
{
    CTestNode root;
    root.SetName("  Solution one  ");
    root.SetValue("/home/u/a b.dat");
    root.SetGuid(kGuidA);
    root.SetSibIndex(-7);
    root.SetType(5);
    // The largest 32-bit value survives the round trip.
    root.SetModified(0xFFFFFFFFu);
    root.SetState(15);
    root.SetProp(7, "x");
    // The integer is stored as text, "-3", in the same map as SetProp's values.
    root.SetIntProp(10, -3);
    root.m_doc = "doc text";
    CObjNode* child = root.AddChild("child");
    child->SetGuid(kGuidB);
    child->AddChild("grandchild")->SetGuid("{G}");

    std::string text;
    root.ToMarkup(text);
    // The CTestNode holder makes every read node a CTestNode.
    CTestNode holder;
    Tree read(holder.LoadTreeFromText(text));
    ASSERT_TRUE(read);
    auto* node = dynamic_cast<CTestNode*>(read.get());
    ASSERT_NE(node, nullptr) << "the holder's CreateChild decides the class";
    EXPECT_EQ(node->GetName(), "Solution one") << "white space at both ends is lost";
    EXPECT_EQ(node->GetValue(), "/home/u/a b.dat");
    EXPECT_EQ(node->GetGuid(), kGuidA);
    EXPECT_EQ(node->GetSibIndex(), -7);
    EXPECT_EQ(node->GetType(), 5);
    EXPECT_EQ(node->GetModified(), 0xFFFFFFFFu);
    EXPECT_EQ(node->GetState(), 15);
    EXPECT_EQ(node->GetOp(), "10=-3;7=x;");
    EXPECT_EQ(node->m_doc, "doc text");
    std::string prop;
    EXPECT_TRUE(node->GetProp(7, prop));
    EXPECT_EQ(prop, "x");
    int number = 0;
    EXPECT_TRUE(node->GetIntProp(10, number));
    EXPECT_EQ(number, -3);
    // A missing key gives false.
    EXPECT_FALSE(node->GetProp(8, prop));
    EXPECT_EQ(node->GetParent(), nullptr);
    ASSERT_EQ(node->GetChildren().GetCount(), 1u);
    CObjNode* readChild = node->GetChildren().GetHead();
    EXPECT_NE(dynamic_cast<CTestNode*>(readChild), nullptr);
    EXPECT_EQ(readChild->GetParent(), node);
    EXPECT_EQ(readChild->GetGuid(), kGuidB);
    EXPECT_EQ(node->CountNodes(), 3);

    std::string again;
    node->ToMarkup(again);
    // The lambda trims the original's name to what the reader keeps, then writes it. The reread
    // tree must write the same text.
    EXPECT_EQ(again, [&] {
        root.SetName("Solution one");
        std::string expected;
        root.ToMarkup(expected);
        return expected;
    }()) << "a second write gives the same text";
}

struct MalformedCase {
    const char* name;
    const char* text;
    // Cases with gives false expect a null result and skip the other fields.
    bool gives;           // a node comes back
    const char* nodeName; // its name
    int nodes;            // CountNodes of the result
};

TEST(ObjNodeMarkupTest, MalformedInputTable)
{
    // A tag's name and its keys match in any case. Only the first top element is read. Reading
    // stops at a stray > or at <>, keeping what was read before it. A value ends at its first
    // quote, even one that was never escaped.
    const MalformedCase cases[] = {
        {"lower-case element", "<node name='a' guid='{G}'><node name='b'></node></node>", true,
            "a", 2},
        {"NAME in capitals", "<NODE NAME='b' TyPe='3'></NODE>", true, "b", 1},
        {"two top elements", "<NODE name='first'></NODE><NODE name='second'></NODE>", true,
            "first", 1},
        {"empty text", "", false, "", 0},
        {"only white space", "  \r\n ", false, "", 0},
        {"text without a tag", "just some words", false, "", 0},
        {"first tag /NODE", "</NODE><NODE name='x'></NODE>", false, "", 0},
        {"missing close tags", "<NODE name='a'><NODE name='b'><NODE name='c'>", true, "a", 3},
        {"other elements skipped", "<?xml version='1.0'?><!-- c --><NODE name='a'><FOO x='1'>"
                                   "<NODE/><NODE name='b'></NODE></FOO></NODE>",
            true, "a", 2},
        {"stray > stops every level", "<NODE name='a'><NODE name='b'> > <NODE name='c'></NODE>",
            true, "a", 2},
        {"empty angle brackets stop", "<NODE name='a'><><NODE name='b'></NODE>", true, "a", 1},
        {"old quote in a value cuts it", "<NODE name='it's' value='v'></NODE>", true, "it", 1},
        {"old > in a value stops reading", "<NODE name='a>b'><NODE name='c'></NODE></NODE>", true,
            "a", 1},
        {"unknown keys ignored", "<NODE colour='red' name='a'></NODE>", true, "a", 1},
        {"key without value", "<NODE name></NODE>", true, "", 1},
        {"value without close quote", "<NODE name='abc></NODE>", true, "abc", 1},
        {"close tag with attributes", "<NODE name='a'></NODE junk><NODE name='b'></NODE>", true,
            "a", 1},
    };
    for (const MalformedCase& c : cases) {
        Tree tree = Load(c.text);
        EXPECT_EQ(static_cast<bool>(tree), c.gives) << c.name;
        // Without a tree there is nothing more to check. A mismatch with gives has already been
        // reported.
        if (!tree || !c.gives)
            continue;
        EXPECT_EQ(tree->GetName(), c.nodeName) << c.name;
        EXPECT_EQ(tree->CountNodes(), c.nodes) << c.name;
        EXPECT_EQ(tree->GetParent(), nullptr) << c.name;
    }
}

TEST(ObjNodeMarkupTest, MissingOrEmptyGuidGetsANewOne)
{
    // A guid that is missing, empty or only blanks is replaced by a new 38-character braced guid.
    for (const char* text : {"<NODE name='a'></NODE>", "<NODE name='a' guid=''></NODE>",
             "<NODE name='a' guid='   '></NODE>"}) {
        Tree tree = Load(text);
        ASSERT_TRUE(tree) << text;
        const std::string guid = tree->GetGuid();
        EXPECT_EQ(guid.size(), 38u) << text;
        EXPECT_EQ(guid.front(), '{') << text;
        EXPECT_EQ(guid.back(), '}') << text;
    }
    // Any other guid is kept as it was read.
    Tree kept = Load("<NODE guid='{mine}'></NODE>");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetGuid(), "{mine}");
}

TEST(ObjNodeMarkupTest, QuoteGreaterAndAmpersandAreEscapedAndSurvive)
{
    const std::string nasty = "O'Brien & <Sons> > 'x' &#39; &amp;";
    CObjNode node;
    node.SetName(nasty);
    node.SetValue("a>b");
    node.SetGuid(kGuidA);
    node.SetProp(1, "it's");
    node.AddChild("after")->SetGuid(kGuidB);
    std::string text;
    node.ToMarkup(text);
    // A quote becomes &#39;, & becomes &#38; and > becomes &#62;, while < stays as it is. So
    // "&amp;" is written as "&#38;amp;" and reads back as "&amp;".
    const std::string escaped =
        "name='O&#39;Brien &#38; <Sons&#62; &#62; &#39;x&#39; &#38;#39; &#38;amp;'";
    EXPECT_NE(text.find(escaped), std::string::npos) << text;
    EXPECT_NE(text.find("op='1=it&#39;s;'"), std::string::npos) << text;

    Tree read = Load(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), nasty);
    EXPECT_EQ(read->GetValue(), "a>b");
    std::string prop;
    EXPECT_TRUE(read->GetProp(1, prop));
    EXPECT_EQ(prop, "it's");
    // Because > in the value is escaped, the child after it is still read.
    EXPECT_EQ(read->CountNodes(), 2) << "nothing after the value is lost";
}

TEST(ObjNodeMarkupTest, FileWithoutEscapesReadsAsBefore)
{
    // Written before values were escaped: an ampersand stood for itself.
    Tree tree = Load("\r\n<NODE  name='Tom & Jerry &amp; co' value='C:\\a&b\\&#x' guid='{G}' "
                     "sibindex='0' type='1' modified='0' state='0' op='1=a&b;' ></NODE>");
    ASSERT_TRUE(tree);
    // None of these sequences is one the writer produces, and each is kept as it stands.
    EXPECT_EQ(tree->GetName(), "Tom & Jerry &amp; co");
    EXPECT_EQ(tree->GetValue(), "C:\\a&b\\&#x");
    std::string prop;
    EXPECT_TRUE(tree->GetProp(1, prop));
    EXPECT_EQ(prop, "a&b");
}

struct OpCase {
    const char* op;
    std::vector<std::pair<std::string, std::string>> entries;
};

TEST(ObjNodeMarkupTest, OpTextTable)
{
    // Empty pieces are skipped, and the first = splits key from value. A repeated key keeps its
    // last value, blanks around a piece are trimmed, and a piece with no = gives an empty value.
    const OpCase cases[] = {
        {"1=a;;2=b", {{"1", "a"}, {"2", "b"}}},
        {"3=a=b", {{"3", "a=b"}}},
        {"5=a;5=b;", {{"5", "b"}}},
        {" 6=x ; ;", {{"6", "x"}}},
        {"novalue;", {{"novalue", ""}}},
        {"", {}},
    };
    for (const OpCase& c : cases) {
        Tree tree = Load(std::string("<NODE op='") + c.op + "'></NODE>");
        ASSERT_TRUE(tree) << c.op;
        using Entries = std::vector<std::pair<std::string, std::string>>;
        const auto& map = tree->GetProperties();
        EXPECT_EQ(Entries(map.begin(), map.end()), c.entries) << c.op;
    }

    CObjNode node;
    // SetProp returns true both when it adds a key and when it replaces one.
    EXPECT_TRUE(node.SetProp(7, "x"));
    std::string text;
    node.ToMarkup(text);
    EXPECT_NE(text.find("op='7=x;'"), std::string::npos) << text;
    EXPECT_TRUE(node.SetProp(7, "y"));
    EXPECT_EQ(node.GetProperties().size(), 1u) << "an existing key is replaced";
}

// A tree for the lookups: root(1) > [p1(2) > [j(3) > [s(4)], d(2)], p2(2) > [x]].
struct LookupTree {
    // Builds the tree in the comment above. A second node named "j", under p2, tests that the
    // first match in pre-order wins.
    LookupTree()
    {
        root.SetGuid("{R}");
        p1 = root.AddChild("p1");
        p1->SetType(2);
        p1->SetGuid("{P1}");
        job = p1->AddChild("j");
        job->SetType(3);
        job->SetGuid("{J}");
        source = job->AddChild("s");
        source->SetType(4);
        decoy = p1->AddChild("d");
        decoy->SetType(CObjNode::kDecoyType);
        p2 = root.AddChild("p2");
        p2->SetType(2);
        twin = p2->AddChild("j");
    }
    // Members are initialized before the constructor body runs, so root exists when the body adds
    // children to it.
    CObjNode root{"root", 1};
    CObjNode* p1;
    CObjNode* job;
    CObjNode* source;
    CObjNode* decoy;
    CObjNode* p2;
    CObjNode* twin;
};

TEST(ObjNodeTreeTest, LookupsWalkInPreOrder)
{
    LookupTree t;
    EXPECT_EQ(t.root.CountNodes(), 7);
    EXPECT_EQ(t.root.FindByName("root"), &t.root);
    EXPECT_EQ(t.root.FindByName("j"), t.job) << "first in pre-order";
    // Names are compared case-sensitively; the static form also accepts a null start and returns
    // null.
    EXPECT_EQ(CObjNode::FindNodeByName(&t.root, "J"), nullptr) << "case-sensitive";
    EXPECT_EQ(CObjNode::FindNodeByName(nullptr, "j"), nullptr);
    EXPECT_EQ(t.root.FindChildByName("j"), nullptr) << "direct children only";
    EXPECT_EQ(t.p2->FindChildByName("j"), t.twin);
    EXPECT_EQ(t.root.FindByGuid("{J}"), t.job);
    EXPECT_EQ(CObjNode::FindNodeByGuid(&t.root, ""), nullptr) << "empty guid finds nothing";
    EXPECT_EQ(t.source->FindAncestorOfType(2), t.p1);
    // The search starts at the node itself, then walks up through its parents.
    EXPECT_EQ(t.source->FindAncestorOfType(4), t.source) << "the node itself counts";
    EXPECT_EQ(t.source->FindAncestorOfType(9), nullptr);
    EXPECT_EQ(t.p1->FindDecoyChild(), t.decoy);
    // p1 is the root's first child of that type, so it is the one found.
    EXPECT_EQ(t.root.FindDecoyChild(), t.p1) << "type 2 is the decoy's type";
    EXPECT_EQ(t.source->GetRoot(), &t.root);
    // Names are joined from the root down to the node with the given separator. A lone root gives
    // only its own name.
    EXPECT_EQ(t.source->GetPath("/"), "root/p1/j/s");
    EXPECT_EQ(t.root.GetPath(" > "), "root");

    std::vector<std::string> order;
    // ForEach visits nodes in pre-order and passes the context pointer through to the callback.
    t.root.ForEach(
        [](CObjNode* node, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(node->GetName());
        },
        &order);
    EXPECT_EQ(order, (std::vector<std::string>{"root", "p1", "j", "s", "d", "p2", "j"}));
}

TEST(ObjNodeTreeTest, ChildrenAreAddedDetachedAndDeleted)
{
    CTestNode root;
    CObjNode* a = CObjNode::AddChildNode(&root, "a");
    EXPECT_NE(dynamic_cast<CTestNode*>(a), nullptr) << "AddChild makes the holder's class";
    EXPECT_EQ(a->GetParent(), &root);
    CObjNode* b = root.AddChild("b");
    b->AddChild("b1");
    CObjNode stranger;
    // Detaching null or a node that is not a child returns null and changes nothing.
    EXPECT_EQ(root.DetachChild(&stranger), nullptr);
    EXPECT_EQ(root.DetachChild(nullptr), nullptr);
    // The detached node loses its parent, and the caller must free it with DeleteTree.
    EXPECT_EQ(root.DetachChild(a), a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(root.GetChildren().GetCount(), 1u);
    a->DeleteTree();

    // Deleting a child frees its subtree and removes it from b's child list.
    b->GetChildren().GetHead()->DeleteTree();
    EXPECT_TRUE(b->GetChildren().IsEmpty()) << "DeleteTree unlinks the node from its parent";
    root.AddChild("c")->AddChild("c1");
    root.DeleteChildren();
    EXPECT_TRUE(root.GetChildren().IsEmpty());
    EXPECT_EQ(root.CountNodes(), 1);
}

TEST(ObjNodeTreeTest, ResetAndCopyTouchOnlyTheirFields)
{
    CObjNode node("n", 3);
    node.SetValue("v");
    node.SetGuid("{G}");
    node.SetState(1);
    node.SetSibIndex(4);
    node.SetModified(1);
    node.SetSpare(9);
    node.SetText("t");
    node.SetProp(1, "p");
    node.AddChild("kid");

    // Clone gives a CObj that the caller owns. It copies the node's fields only.
    std::unique_ptr<CObj> copy(node.Clone());
    auto* copied = dynamic_cast<CObjNode*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetName(), "n");
    EXPECT_EQ(copied->GetValue(), "v");
    EXPECT_EQ(copied->GetGuid(), "{G}");
    EXPECT_EQ(copied->GetSpare(), 9);
    EXPECT_TRUE(copied->GetChildren().IsEmpty()) << "no children are copied";
    EXPECT_TRUE(copied->GetProperties().empty()) << "no properties are copied";

    // Reset clears name, type, guid and modified. It keeps the value, the properties and the
    // children.
    node.Reset();
    EXPECT_EQ(node.GetName(), "");
    EXPECT_EQ(node.GetType(), 0);
    EXPECT_EQ(node.GetGuid(), "");
    EXPECT_EQ(node.GetModified(), 0u);
    EXPECT_EQ(node.GetValue(), "v") << "Reset keeps the value";
    EXPECT_EQ(node.GetProperties().size(), 1u) << "Reset keeps the properties";
    EXPECT_EQ(node.GetChildren().GetCount(), 1u) << "Reset keeps the children";
}

TEST(ObjNodeTreeTest, CloneTreeIsDeepAndKeepsGuids)
{
    CTestNode root;
    root.SetName("r");
    root.SetGuid("{R}");
    CObjNode* a = root.AddChild("a");
    a->SetGuid("{A}");
    a->AddChild("a1")->SetGuid("{A1}");
    root.AddChild("b")->SetGuid("{B}");

    // CloneTree copies every node with the holder's class and the same names and guids. The copy
    // has no parent.
    Tree clone(root.CloneTree());
    ASSERT_TRUE(clone);
    EXPECT_NE(dynamic_cast<CTestNode*>(clone.get()), nullptr);
    EXPECT_EQ(clone->GetParent(), nullptr);
    std::vector<std::string> original;
    std::vector<std::string> copied;
    // Name and guid are joined, so one list compares both fields in pre-order.
    auto collect = [](CObjNode* node, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(
            node->GetName() + node->GetGuid());
    };
    root.ForEach(collect, &original);
    clone->ForEach(collect, &copied);
    EXPECT_EQ(copied, original);
    CObjNode* cloneA = clone->FindByGuid("{A}");
    ASSERT_NE(cloneA, nullptr);
    EXPECT_NE(cloneA, a) << "nodes are not shared";
    EXPECT_EQ(cloneA->GetParent(), clone.get());
    // Renaming the original leaves the copy unchanged.
    a->SetName("changed");
    EXPECT_EQ(cloneA->GetName(), "a");
}

TEST(ObjNodeTreeTest, RegenerateGuids)
{
    CObjNode root;
    root.SetGuid("{KEEP-ROOT}");
    root.AddChild("empty");
    root.AddChild("kept")->SetGuid("{KEEP-CHILD}");
    root.GetChildren().GetHead()->AddChild("empty too");

    // With false, only empty guids get new ones; guids that were set are kept.
    root.RegenerateGuids(false);
    EXPECT_EQ(root.GetGuid(), "{KEEP-ROOT}");
    EXPECT_EQ(root.FindByName("kept")->GetGuid(), "{KEEP-CHILD}");
    EXPECT_EQ(root.FindByName("empty")->GetGuid().size(), 38u);
    EXPECT_EQ(root.FindByName("empty too")->GetGuid().size(), 38u);

    // With true, every node gets a new guid.
    root.RegenerateGuids(true);
    std::set<std::string> guids;
    root.ForEach(
        [](CObjNode* node, void* context) {
            static_cast<std::set<std::string>*>(context)->insert(node->GetGuid());
        },
        &guids);
    // Four distinct guids for four nodes, and neither old guid survives.
    EXPECT_EQ(guids.size(), 4u);
    EXPECT_EQ(guids.count("{KEEP-ROOT}"), 0u);
    EXPECT_EQ(guids.count("{KEEP-CHILD}"), 0u);
}

struct UniqueCase {
    std::vector<const char*> present;
    const char* name;
    const char* expected;
    bool changed;
};

TEST(ObjNodeTreeTest, MakeUniqueNameTable)
{
    // A trailing "(number)" is cut off, along with blanks before it, and counting goes on from
    // number + 1: "Backup (7)" gives "Backup(8)". Everything from the last "(" is dropped, so
    // "a(1)b" gives "a(2)". Numbers past any integer type count on as decimal text, and a number
    // already taken is skipped: "b(2147483648)" present gives "b(2147483649)". A name that is free
    // comes back unchanged with false.
    const UniqueCase cases[] = {
        {{"Backup"}, "Backup", "Backup(1)", true},
        {{"Backup(1)"}, "Backup(1)", "Backup(2)", true},
        {{"Backup (7)"}, "Backup (7)", "Backup(8)", true},
        {{"A", "A(1)"}, "A", "A(2)", true},
        {{"A", "A(1)"}, "Free", "Free", false},
        {{"Job(x)"}, "Job(x)", "Job(1)", true},
        {{"a(1)b"}, "a(1)b", "a(2)", true},
        {{"()"}, "()", "()(1)", true},
        {{"n(2147483647)"}, "n(2147483647)", "n(2147483648)", true},
        // Numbers past every integer type still count on.
        {{"b(2147483648)"}, "b(2147483648)", "b(2147483649)", true},
        {{"b(2147483647)", "b(2147483648)"}, "b(2147483647)", "b(2147483649)", true},
        {{"b(9223372036854775807)"}, "b(9223372036854775807)", "b(9223372036854775808)", true},
        {{"b(99999999999999999999)"}, "b(99999999999999999999)", "b(100000000000000000000)",
            true},
        {{"b(-99999999999999999999)"}, "b(-99999999999999999999)",
            "b(-99999999999999999998)", true},
        // The number reads as atoi reads it.
        {{"b(-3)"}, "b(-3)", "b(-2)", true},
        {{"b(-1)"}, "b(-1)", "b(0)", true},
        {{"b(-0)"}, "b(-0)", "b(1)", true},
        {{"b(007)"}, "b(007)", "b(8)", true},
        {{"b( +5x)"}, "b( +5x)", "b(6)", true},
        {{"b(0099)"}, "b(0099)", "b(100)", true},
    };
    for (const UniqueCase& c : cases) {
        CObjNode root("root", 1);
        // The names sit under a child, so they are found only by a search of the whole tree from
        // the root.
        CObjNode* holder = root.AddChild("holder");
        for (const char* present : c.present)
            holder->AddChild(present);
        std::string name = c.name;
        EXPECT_EQ(CObjNode::MakeUniqueName(&root, name), c.changed) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(ObjNodeTreeTest, MakeUniqueChildNameLooksAtDirectChildrenOnly)
{
    CObjNode root("root", 1);
    root.AddChild("B")->AddChild("A");
    std::string name = "A";
    // The grandchild "A" does not count for the child-name variant, but it does count for the
    // whole-tree search.
    EXPECT_FALSE(CObjNode::MakeUniqueChildName(&root, name));
    EXPECT_EQ(name, "A");
    EXPECT_TRUE(CObjNode::MakeUniqueName(&root, name));
    EXPECT_EQ(name, "A(1)");
    name = "B";
    EXPECT_TRUE(CObjNode::MakeUniqueChildName(&root, name));
    EXPECT_EQ(name, "B(1)");
}

TEST(ObjNodeTreeTest, MakeUniqueNameCountsOnPastEveryTakenName)
{
    // More taken names in a row than any fixed number of passes: the answer is still free.
    CObjNode root("N", 1);
    // A separate tree for the child-name variant, so that the two searches do not share names.
    CObjNode folder("folder", 1);
    for (int i = 1; i <= 2100; ++i) {
        root.AddChild("N(" + std::to_string(i) + ")");
        folder.AddChild("N(" + std::to_string(i) + ")");
    }
    std::string name = "N";
    // The root's own name, "N", counts as taken. The search runs past all 2100 numbered names to
    // reach 2101.
    EXPECT_TRUE(CObjNode::MakeUniqueName(&root, name));
    EXPECT_EQ(name, "N(2101)");
    name = "N(1)";
    EXPECT_TRUE(CObjNode::MakeUniqueChildName(&folder, name));
    EXPECT_EQ(name, "N(2101)");
}

} // namespace
