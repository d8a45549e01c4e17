/*
 * Exercises CZemNode, the job tree node whose kinds run Solution, Project, Task, Source and
 * Destination, with each level allowed only the next one as a child. The tests cover adding a
 * CZemItem's levels at any node, writing an edited item back, finding nodes by item or GUID, and
 * the disabled state of destinations and how a tree control shows it. They also cover cloning and
 * storing into and loading from a CNodeArchive. Trees come from SampleJob, whose solution,
 * project, job, source and three destinations d1 to d3 are built fresh for each case.
 */
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "model/tree/NodeArchive.h"
#include "support/TempHome.h"
#include "JobTrees.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

// The subtree as "Kind:name" entries, children in brackets.
std::string Shape(const CObjNode* node)
{
    // Each node prints as its kind name, a colon and its name, with children in brackets separated
    // by commas, for example "Source:Reports[Destination:D1]".
    std::string text = CZemNode::KindToName(node->GetType()) + ":" + node->GetName();
    if (node->GetChildren().IsEmpty())
        return text;
    text += "[";
    bool first = true;
    for (const CObjNode* child : node->GetChildren()) {
        text += (first ? "" : ",") + Shape(child);
        first = false;
    }
    return text + "]";
}

std::set<std::string> Guids(CObjNode* root)
{
    std::set<std::string> guids;
    // ForEach hands the context through a void*, so the lambda captures nothing and casts the
    // pointer back to the set.
    root->ForEach([](CObjNode* node, void* out) {
        static_cast<std::set<std::string>*>(out)->insert(node->GetGuid());
    }, &guids);
    return guids;
}

// A tree control that keeps each item's check mark and records image changes.
class FakeTree : public ITreeControl {
public:
    struct Item {
        CMFCObjNode* node = nullptr;
        bool checked = false;
        int image = 0;
        int selectedImage = 0;
    };

    // Handles are the 1-based position in items, so no item gets the null handle; the parent and
    // text are ignored.
    TreeItemHandle InsertItem(TreeItemHandle, const std::string&, int image, int selectedImage,
        CMFCObjNode* node) override
    {
        items.push_back({node, false, image, selectedImage});
        return reinterpret_cast<TreeItemHandle>(static_cast<intptr_t>(items.size()));
    }
    bool SetItemText(TreeItemHandle, const std::string&) override { return true; }
    bool SetItemImage(TreeItemHandle item, int image, int selectedImage) override
    {
        Get(item).image = image;
        Get(item).selectedImage = selectedImage;
        return true;
    }
    bool SetCheck(TreeItemHandle item, bool checked) override
    {
        Get(item).checked = checked;
        return true;
    }
    bool GetCheck(TreeItemHandle item) const override
    {
        // The handle is turned back into an index through at(), so an unknown handle throws
        // instead of reading outside the vector.
        return items.at(reinterpret_cast<intptr_t>(item) - 1).checked;
    }
    bool HasCheckBoxes() const override { return true; }
    bool SelectItem(TreeItemHandle) override { return true; }
    bool Expand(TreeItemHandle) override { return true; }
    bool DeleteItem(TreeItemHandle) override { return true; }

    Item& Get(TreeItemHandle item) { return items.at(reinterpret_cast<intptr_t>(item) - 1); }
    // Finds a node's row through the handle the node stored when it was inserted.
    Item& Of(const CMFCObjNode* node) { return Get(node->GetTreeItem()); }

    std::vector<Item> items;
};

TEST(ZemNodeTest, KindNamesAndAllowedChildren)
{
    // Kinds 0 to 5 have names, while 6 and -1 give an empty name.
    const char* names[] = {"Unknown", "Solution", "Project", "Task", "Source", "Destination", ""};
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(CZemNode::KindToName(kind), names[kind]) << kind;
    EXPECT_EQ(CZemNode::KindToName(-1), "");
    for (int kind = 0; kind <= 6; ++kind) {
        const CZemNode node("n", kind);
        EXPECT_EQ(node.GetKindName(), names[kind]);
        for (int child = 0; child <= 6; ++child)
            EXPECT_EQ(node.CanHaveChild(child), kind >= 1 && kind <= 4 && child == kind + 1)
                << kind << " > " << child;
    }
}

TEST(ZemNodeTest, AddItemAtEveryKind)
{
    CZemItem item;
    item.SetDefaults();
    item.SetProjectName("Office");
    item.SetJobName("Nightly");
    item.GetFromPoint() = MakePoint(CTansPoint::kFolder, "/srv/new/", "Reports");
    item.GetTransform().SetType(0x2 | 0x8);
    item.GetToPoint() = MakePoint(CTansPoint::kFolder, "/media/usb/", "D1");
    // The item gets its own schedule so the test can see where AddItem writes it.
    item.GetSchedule().m_strName = "item schedule";

    // This copy has both point names blank to show the "From" and "To" names that AddItem falls
    // back to.
    CZemItem unnamed = item;
    unnamed.GetFromPoint().SetName("");
    unnamed.GetToPoint().SetName("");

    // Adding at a node creates the levels below it from the item. In each case the name of the
    // first new node is already in use, so it gets "(1)".
    const struct {
        const char* name;
        CZemNode* SampleJob::*at;
        const CZemItem* item;
        std::string added;
    } cases[] = {
        {"solution, project name taken", &SampleJob::solution, &item,
            "Project:Office(1)[Task:Nightly[Source:Reports[Destination:D1]]]"},
        {"project, job name taken", &SampleJob::project, &item,
            "Task:Nightly(1)[Source:Reports[Destination:D1]]"},
        {"job, source name taken", &SampleJob::job, &item, "Source:Reports(1)[Destination:D1]"},
        {"source, destination name taken", &SampleJob::source, &item, "Destination:D1(1)"},
        {"job, names missing", &SampleJob::job, &unnamed, "Source:From[Destination:To]"},
    };
    for (const auto& c : cases) {
        SampleJob job;
        // The member pointer picks the starting node out of this case's fresh SampleJob.
        CZemNode* at = job.*c.at;
        const std::set<std::string> before = Guids(job.root.get());
        CZemNode* added = at->AddItem(*c.item);
        ASSERT_NE(added, nullptr) << c.name;
        EXPECT_EQ(added->GetParent(), at) << c.name;
        EXPECT_EQ(at->GetChildren().GetTail(), added) << c.name;
        EXPECT_EQ(Shape(added), c.added) << c.name;
        // Fresh GUIDs for every new node; the old nodes keep theirs.
        const std::set<std::string> fresh = Guids(added);
        for (const std::string& guid : fresh) {
            // 38 characters fits a braced GUID: 32 hex digits, four hyphens and two braces.
            EXPECT_EQ(guid.size(), 38u) << c.name;
            EXPECT_EQ(before.count(guid), 0u) << c.name;
        }
        const std::set<std::string> after = Guids(job.root.get());
        for (const std::string& guid : before)
            EXPECT_EQ(after.count(guid), 1u) << c.name;

        // When only a destination was added, no new source exists below it, so the check falls
        // back to the existing source the call was made at, whose path stays as it was.
        CZemNode* source = added->FindFirstSource() ? added->FindFirstSource() : at;
        EXPECT_EQ(source->GetPoint().GetPath(), at == job.source ? "C:/Data/Reports/" : "/srv/new/")
            << c.name;
        if (at != job.source) {
            // An existing source keeps its transform, so only a newly made source is checked for
            // the item's kind.
            EXPECT_EQ(source->GetTransform().GetType(), 0x2 | 0x8) << c.name;
        }
        // The item's schedule is written to the source in every case, including an existing
        // source.
        EXPECT_EQ(source->GetSchedule().m_strName, "item schedule") << c.name;
        // A source made by this call had no GUID when its row came.
        EXPECT_EQ(source->GetSchedule().m_strTargetGUID, at == job.source ? at->GetGuid() : "")
            << c.name;
    }
}

TEST(ZemNodeTest, AddItemAtDestinationAddsNothing)
{
    SampleJob job;
    CZemItem item;
    item.SetDefaults();
    // The node count and schedule are taken first to show that the call leaves both the tree and
    // the source's schedule untouched.
    const int count = job.root->CountNodes();
    const CDBScheduleObj scheduleBefore = job.source->GetSchedule();
    EXPECT_EQ(job.d1->AddItem(item), nullptr);
    EXPECT_EQ(job.root->CountNodes(), count);
    EXPECT_TRUE(job.d1->GetChildren().IsEmpty());
    EXPECT_TRUE(job.source->GetSchedule().Equals(scheduleBefore));
}

TEST(ZemNodeTest, UniqueProjectNamesCountOn)
{
    SampleJob job;
    CZemItem item;
    item.SetDefaults();
    item.SetProjectName("Office");
    // Each further add with the same project name takes the next number.
    EXPECT_EQ(job.solution->AddItem(item)->GetName(), "Office(1)");
    EXPECT_EQ(job.solution->AddItem(item)->GetName(), "Office(2)");
}

TEST(ZemNodeTest, UpdateFromItemWritesEveryLevelBack)
{
    SampleJob job;
    // d2 starts disabled and the source has a schedule, to show which of them UpdateFromItem
    // writes back.
    job.d2->SetDisabled(true);
    CDBScheduleObj schedule;
    schedule.m_strName = "kept";
    job.source->SetSchedule(schedule);

    CZemItem item(*job.d2);
    EXPECT_TRUE(item.IsDisabled());
    item.SetDisabled(false);
    item.SetSolutionName("S");
    item.SetProjectName("P");
    item.SetJobName("J");
    item.GetFromPoint() = MakePoint(CTansPoint::kFile, "/srv/one.txt", "Src");
    item.GetTransform().SetType(0x20);
    item.GetToPoint() = MakePoint(CTansPoint::kNetwork, "\\\\nas\\backup\\", "Nas");
    item.GetSchedule().m_strName = "not written back";
    // Called on d2, the update renames every level above it, replaces the source's point and
    // transform and d2's point and name, and clears the disabled flag; the source's schedule
    // stays.
    job.d2->UpdateFromItem(item);

    EXPECT_EQ(Shape(job.root.get()),
        "Solution:S[Project:P[Task:J[Source:Src[Destination:D1,Destination:Nas,Destination:D3]]]]");
    EXPECT_FALSE(job.d2->IsDisabled());
    EXPECT_EQ(job.d2->GetPoint().GetPath(), "\\\\nas\\backup\\");
    EXPECT_EQ(job.source->GetPoint().GetPath(), "/srv/one.txt");
    EXPECT_EQ(job.source->GetTransform().GetType(), 0x20);
    EXPECT_EQ(job.source->GetSchedule().m_strName, "kept");

    // Setting the flag again disables the node.
    item.SetDisabled(true);
    job.d2->UpdateFromItem(item);
    EXPECT_TRUE(job.d2->IsDisabled());
}

TEST(ZemNodeTest, FindItemNodeSearchesTheWholeTree)
{
    SampleJob job;
    const CZemItem item(*job.d3);
    // The search covers the whole tree, not just the part below the node: d1, a leaf, still finds
    // d3.
    EXPECT_EQ(job.d1->FindItemNode(item), job.d3);
    EXPECT_EQ(job.solution->FindItemNode(item), job.d3);
    CZemItem unknown;
    unknown.SetId("{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ(job.d1->FindItemNode(unknown), nullptr);
    // An item with no id matches nothing.
    EXPECT_EQ(job.d1->FindItemNode(CZemItem()), nullptr);
    EXPECT_EQ(FindTreeNodeByGuid(job.root.get(), job.source->GetGuid()), job.source);
    // A null root gives null.
    EXPECT_EQ(FindTreeNodeByGuid(nullptr, job.source->GetGuid()), nullptr);
}

TEST(ZemNodeTest, SourceLookups)
{
    SampleJob job;
    // A destination's source is its parent, a source is its own, and a job has none because it
    // sits above the source.
    EXPECT_EQ(job.d2->GetSourceNode(), job.source);
    EXPECT_EQ(job.source->GetSourceNode(), job.source);
    EXPECT_EQ(job.job->GetSourceNode(), nullptr);
    EXPECT_EQ(job.solution->FindFirstSource(), job.source);
    // FindFirstSource searches below the node, so it finds nothing from a destination.
    EXPECT_EQ(job.d1->FindFirstSource(), nullptr);
    EXPECT_EQ(job.d1->GetPointLocation(), "D:/One/");
}

TEST(ZemNodeTest, ScheduleRowTargetsTheNode)
{
    SampleJob job;
    CDBScheduleObj row;
    row.m_strName = "nightly";
    row.m_strTargetGUID = "{other}";
    // The stored row's target GUID is replaced by the node's own, whatever the row held.
    job.source->SetSchedule(row);
    EXPECT_EQ(job.source->GetSchedule().m_strName, "nightly");
    EXPECT_EQ(job.source->GetSchedule().m_strTargetGUID, job.source->GetGuid());
}

TEST(ZemNodeTest, DisabledOnlyForDestinations)
{
    SampleJob job;
    for (CZemNode* node : {job.solution, job.project, job.job, job.source}) {
        // On any kind but a destination, SetDisabled(true) leaves only the marked bit, so the
        // checked bit is dropped.
        node->SetState(CObjNode::kStateChecked | CObjNode::kStateMarked);
        node->SetDisabled(true);
        EXPECT_EQ(node->GetState(), CObjNode::kStateMarked) << node->GetName();
    }
    job.d1->SetDisabled(true);
    EXPECT_TRUE(job.d1->IsDisabled());
    job.d1->SetDisabled(false);
    EXPECT_FALSE(job.d1->IsDisabled());
}

TEST(ZemNodeTest, CheckStateAndImagesInTheControl)
{
    SampleJob job;
    job.d2->SetDisabled(true);
    FakeTree tree;
    // With checkboxes on, a disabled destination is shown checked. The image is twice the kind
    // number, plus one for a disabled destination, and the selected image in the control is the
    // same.
    job.solution->InsertIntoTree(tree, true);
    const struct {
        CZemNode* node;
        bool checked;
        int image;
    } shown[] = {{job.solution, false, 2}, {job.project, false, 4}, {job.job, false, 6},
        {job.source, false, 8}, {job.d1, false, 10}, {job.d2, true, 11}, {job.d3, false, 10}};
    for (const auto& s : shown) {
        EXPECT_EQ(tree.Of(s.node).checked, s.checked) << s.node->GetName();
        EXPECT_EQ(tree.Of(s.node).image, s.image) << s.node->GetName();
        EXPECT_EQ(tree.Of(s.node).selectedImage, s.image) << s.node->GetName();
        // The node's own selected image stays -1 while the control receives the image value.
        EXPECT_EQ(s.node->GetSelectedImage(), -1);
    }
}

TEST(ZemNodeTest, ToggleCheck)
{
    const struct {
        const char* name;
        CZemNode* SampleJob::*node;
        bool checkedBefore;
        bool disabledAfter;
        int imageAfter;
    } cases[] = {
        {"destination ticked", &SampleJob::d1, false, true, 11},
        {"destination cleared", &SampleJob::d1, true, false, 10},
        {"project ticked", &SampleJob::project, false, false, 4},
        {"project cleared", &SampleJob::project, true, false, 4},
    };
    // Each case starts from a fresh tree, with the control mark and node state set to match. The
    // modified flags are cleared so that only the toggle's mark is seen.
    for (const auto& c : cases) {
        SampleJob job;
        CZemNode* node = job.*c.node;
        FakeTree tree;
        job.solution->InsertIntoTree(tree, true);
        tree.Of(node).checked = c.checkedBefore;
        node->SetState(c.checkedBefore ? CObjNode::kStateChecked : 0);
        job.root->ForEach([](CObjNode* n, void*) { n->SetModified(0); }, nullptr);

        // Toggling flips the mark. For a destination, the new mark sets its disabled state and
        // image, while a project changes neither.
        node->ToggleCheck(node->GetTreeItem(), tree);
        EXPECT_EQ(tree.Of(node).checked, !c.checkedBefore) << c.name;
        EXPECT_EQ(node->IsDisabled(), c.disabledAfter) << c.name;
        // Every toggle marks the node as changed by a check, which makes the tree count as
        // modified until ClearModifiedTree.
        EXPECT_EQ(node->GetModified(), CZemNode::kModifiedCheck) << c.name;
        EXPECT_EQ(tree.Of(node).image, c.imageAfter) << c.name;
        EXPECT_TRUE(job.solution->IsModifiedTree()) << c.name;
        job.solution->ClearModifiedTree();
        EXPECT_FALSE(job.solution->IsModifiedTree()) << c.name;
    }
}

TEST(ZemNodeTest, ReadingStateSetsTheImages)
{
    // A destination with state 2 reads as disabled and gets image 11, and state 1 gives 10. A
    // source with state 2 keeps 8, so only destinations have a disabled image.
    const struct {
        const char* attributes;
        int image;
    } cases[] = {
        {" type='5' state='2' ", 11},
        {" type='5' state='1' ", 10},
        {" type='4' state='2' ", 8},
        {" type='1' state='0' ", 2},
    };
    for (const auto& c : cases) {
        CZemNode node;
        node.ParseAttributes(c.attributes);
        EXPECT_EQ(node.GetImage(), c.image) << c.attributes;
        EXPECT_EQ(node.GetSelectedImage(), -1) << c.attributes;
    }
}

TEST(ZemNodeTest, CopiesCarryPointAndTransformButNotTheSchedule)
{
    TempHome home;
    SampleJob job;
    job.source->GetTransform().SetType(0x2 | 0x10);
    job.source->GetTransform().SetZipPassword("copy pw");
    CDBScheduleObj row;
    row.m_strName = "not copied";
    job.source->SetSchedule(row);

    // CloneTree copies the subtree with the same GUIDs, points and transforms, including the
    // opened zip password, but leaves the schedule empty.
    NodePtr clone(job.source->CloneTree());
    auto* copy = dynamic_cast<CZemNode*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetGuid(), job.source->GetGuid());
    EXPECT_EQ(copy->GetPoint().GetPath(), "C:/Data/Reports/");
    EXPECT_EQ(copy->GetTransform().GetZipPassword(), "copy pw");
    EXPECT_EQ(copy->GetSchedule().m_strName, "");
    EXPECT_EQ(Shape(copy), "Source:Reports[Destination:D1,Destination:D2,Destination:D3]");
    for (const CObjNode* child : copy->GetChildren())
        EXPECT_NE(dynamic_cast<const CZemNode*>(child), nullptr);
}

TEST(ZemNodeTest, ArchiveImageCarriesPointsAndTransforms)
{
    TempHome home;
    SampleJob job;
    job.source->GetTransform().SetType(0x2 | 0x8 | 0x10);
    job.source->GetTransform().SetZipPrefix("Bk");
    job.source->GetTransform().SetZipPassword("image pw");
    job.source->GetTransform().GetFilter().SetExcludeText("tmp");
    job.source->GetTransform().GetFilter().SetExcludedFolders({"C:/Data/Reports/Old/"});
    job.d2->GetPoint() = MakeFtpPoint("127.0.0.1", "/in/", "backup");
    job.d2->SetDisabled(true);
    // Images are refreshed after the changes so that the tree being stored shows d2 as disabled.
    job.d2->UpdateImageIndexes();
    job.d3->SetNote("a note");

    CNodeArchive out;
    // Store writes the whole tree from the solution down, and loading it into a blank node must
    // consume every byte.
    ASSERT_TRUE(job.solution->Store(out)) << out.GetError();
    CNodeArchive in(out.GetBytes());
    CZemNode loaded;
    ASSERT_TRUE(loaded.Load(in)) << in.GetError();
    EXPECT_TRUE(in.AtEnd());

    std::string expected, actual;
    // Comparing the markup of the original and the loaded tree checks every attribute at once; the
    // password and excluded folders are checked on top of that.
    job.solution->ToMarkup(expected);
    loaded.ToMarkup(actual);
    EXPECT_EQ(actual, expected);
    const CZemNode* source = loaded.FindFirstSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetTransform().GetZipPassword(), "image pw");
    EXPECT_EQ(source->GetTransform().GetFilter().GetExcludedFolders().size(), 1u);
    const auto* d2 = FindTreeNodeByGuid(&loaded, job.d2->GetGuid());
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->GetPoint().GetLocation(), "127.0.0.1/in/");
    // The loaded d2 has the disabled destination image, 11.
    EXPECT_EQ(d2->GetImage(), 11);

    // A short image fails instead of reading past its end.
    CNodeArchive cut(out.GetBytes().substr(0, out.GetBytes().size() - 3));
    CZemNode partial;
    EXPECT_FALSE(partial.Load(cut));
    // The archive records the failure as well as the return value.
    EXPECT_TRUE(cut.Failed());
}

} // namespace
