// The job tree the engine reads from a schedule's job file, the node it selects in it, and the
// items and operations of that node.

#include "EngineFixture.h"
#include "JobFiles.h"
#include "support/RecordingUi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh BackupJob (source Reports, destinations Usb and Spare, Spare disabled) on
// top of the engine and folder that EngineTest provides.
class JobTreeTest : public EngineTest {
protected:
    // The engine and SaveToFile take string paths, so the fixture folder's path is turned into a
    // string here.
    std::string File(const std::string& name) const { return (m_dir.Path() / name).string(); }

    // The tests read its waitCursorDepth and boxes after the engine's calls; a depth of 0 means
    // every wait cursor the load raised was taken down again.
    quillon::CRecordingUi m_ui;
    // The locations keep their trailing slash: the Usb operation's to-point is later compared with
    // exactly "/media/usb/".
    BackupJob m_job{"/srv/reports/", "/media/usb/", "/media/spare/"};
};

TEST_F(JobTreeTest, AJobFileIsReadWithItsRootAsTheSolution)
{
    // The schedule command's job file: a "TASK" root holding a copy of the source.
    NodePtr task(new CZemNode("TASK", CObjNode::kJob));
    // The root needs a GUID of its own so that the loaded root can be matched against it.
    task->CreateGuid();
    // The clone carries the source and both destinations, so the file holds TASK plus three nodes:
    // the count of 4 checked below.
    AttachChildNode(static_cast<CZemNode*>(task.get()),
        static_cast<CZemNode*>(m_job.source->CloneTree()));
    const std::string path = File("job.txt");
    std::string error;
    ASSERT_TRUE(task->SaveToFile(path, &error)) << error;

    ASSERT_TRUE(m_engine.LoadJobFile(path));
    CZemNode* root = m_engine.GetJobTree();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "TASK");
    // Although it was written as kJob, the loaded root comes back as the solution.
    EXPECT_EQ(root->GetType(), CObjNode::kSolution);
    EXPECT_EQ(root->GetGuid(), task->GetGuid());
    EXPECT_EQ(root->CountNodes(), 4);
    // Loading a whole file selects no node.
    EXPECT_EQ(m_engine.GetSelectedNode(), nullptr);
    EXPECT_EQ(m_engine.GetSelectedGuid(), "");
    EXPECT_EQ(m_ui.waitCursorDepth, 0);
}

// A missing file, a zero-byte file and text with no node in it all load without error. Each gives
// a one-node "My Solution" root with a fresh GUID and no message box.
TEST_F(JobTreeTest, AJobFileWithoutANodeGivesANewEmptySolution)
{
    const std::string empty = File("empty.txt");
    // Opening and closing the stream leaves a zero-byte file.
    std::ofstream(empty).close();
    const std::string prose = File("prose.txt");
    std::ofstream(prose) << "no mark-up here";
    for (const std::string& path : {File("missing.txt"), empty, prose}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(m_engine.LoadJobFile(path));
        CZemNode* root = m_engine.GetJobTree();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetName(), "My Solution");
        EXPECT_EQ(root->GetType(), CObjNode::kSolution);
        EXPECT_FALSE(root->GetGuid().empty());
        EXPECT_EQ(root->CountNodes(), 1);
        EXPECT_EQ(m_ui.waitCursorDepth, 0);
    }
    EXPECT_TRUE(m_ui.boxes.empty());
}

TEST_F(JobTreeTest, TheScheduledNodeIsFoundByItsGuidWithItsItemsAndOperations)
{
    const std::string path = File("job.txt");
    m_job.Save(path);

    // The file is loaded, and then the node with this GUID is looked up in it.
    ASSERT_TRUE(m_engine.LoadJobNode(path, m_job.source->GetGuid()));
    CZemNode* selected = m_engine.GetSelectedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->GetName(), "Reports");
    EXPECT_EQ(m_engine.GetSelectedGuid(), m_job.source->GetGuid());
    // Found, not selected: its mark stays as it was read.
    EXPECT_EQ(selected->GetState() & CObjNode::kStateMarked, 0);
    // Every complete destination is an item; only the enabled one is an operation.
    ASSERT_EQ(m_engine.GetItems().GetCount(), 2u);
    // Items follow the tree order: Usb first, Spare last.
    EXPECT_FALSE(m_engine.GetItems().GetHead()->IsDisabled());
    EXPECT_TRUE(m_engine.GetItems().GetTail()->IsDisabled());
    ASSERT_EQ(m_engine.GetOperations().GetCount(), 1u);
    EXPECT_EQ(m_engine.GetOperations().GetHead()->GetToPoint().GetLocation(), "/media/usb/");

    // A GUID the file does not hold, and a file that is not there.
    EXPECT_FALSE(m_engine.LoadJobNode(path, "{not-in-this-file}"));
    EXPECT_EQ(m_engine.GetSelectedNode(), nullptr);
    // The asked-for GUID is kept even though no node matched, while the node and the operations
    // are cleared.
    EXPECT_EQ(m_engine.GetSelectedGuid(), "{not-in-this-file}");
    EXPECT_TRUE(m_engine.GetOperations().IsEmpty());
    EXPECT_FALSE(m_engine.LoadJobNode(File("gone.txt"), m_job.source->GetGuid()));
    // A failed load also empties the items left by the earlier load.
    EXPECT_TRUE(m_engine.GetItems().IsEmpty());
    EXPECT_EQ(m_ui.waitCursorDepth, 0);
}

TEST_F(JobTreeTest, SelectingANodeMovesTheMarkAndDescribesItsOperations)
{
    const std::string path = File("job.txt");
    m_job.Save(path);
    ASSERT_TRUE(m_engine.LoadJobFile(path));
    CZemNode* root = m_engine.GetJobTree();
    // The lookups go through the engine's loaded tree, since m_job's pointers belong to a
    // different tree.
    auto* job = static_cast<CZemNode*>(root->FindByGuid(m_job.job->GetGuid()));
    auto* usb = static_cast<CZemNode*>(root->FindByGuid(m_job.usb->GetGuid()));
    ASSERT_NE(job, nullptr);
    ASSERT_NE(usb, nullptr);

    // The job node gets only one operation, because the disabled Spare has none.
    m_engine.SelectNode(job);
    EXPECT_NE(job->GetState() & CObjNode::kStateMarked, 0);
    EXPECT_EQ(m_engine.GetSelectedGuid(), job->GetGuid());
    EXPECT_EQ(m_engine.GetOperations().GetCount(), 1u);
    EXPECT_EQ(m_engine.GetDescription(), m_engine.GetOperations().GetDescription());
    EXPECT_FALSE(m_engine.GetDescription().empty());

    // Selecting a destination takes the mark off the node selected before it. The destination
    // gives one item and one operation.
    m_engine.SelectNode(usb);
    EXPECT_EQ(job->GetState() & CObjNode::kStateMarked, 0);
    EXPECT_NE(usb->GetState() & CObjNode::kStateMarked, 0);
    EXPECT_EQ(m_engine.GetItems().GetCount(), 1u);
    EXPECT_EQ(m_engine.GetOperations().GetCount(), 1u);

    // Passing null unselects: the mark, the items and the operations are all cleared.
    m_engine.SelectNode(nullptr);
    EXPECT_EQ(usb->GetState() & CObjNode::kStateMarked, 0);
    EXPECT_EQ(m_engine.GetSelectedNode(), nullptr);
    EXPECT_TRUE(m_engine.GetItems().IsEmpty());
    EXPECT_TRUE(m_engine.GetOperations().IsEmpty());
}

TEST_F(JobTreeTest, ADestinationWithoutALocationIsNoItem)
{
    m_job.spare->SetDisabled(false);
    // A path of only blanks counts as no location, so the now-enabled Spare still gives no item.
    m_job.spare->GetPoint().SetPath("  ");
    const std::string path = File("job.txt");
    m_job.Save(path);
    ASSERT_TRUE(m_engine.LoadJobNode(path, m_job.source->GetGuid()));
    ASSERT_EQ(m_engine.GetItems().GetCount(), 1u);
    // An item's id is the GUID of its destination node.
    EXPECT_EQ(m_engine.GetItems().GetHead()->GetId(), m_job.usb->GetGuid());
}

TEST_F(JobTreeTest, TheCurrentScheduleBringsItsJobTreeWithTheRootSelected)
{
    const std::string path = File("job.txt");
    m_job.Save(path);
    CDBScheduleObj row = MakeSchedule("nightly", CDBScheduleObj::RepeatDaily, 1750000000);
    row.m_strTargetFile = path;
    row.m_strTargetGUID = m_job.source->GetGuid();
    // The stored row, with its database ID, is the one the engine and AddLaunch need.
    const CDBScheduleObj stored = AddSchedule(row);
    // One launch row, so the schedule's launch-order set below holds one entry.
    AddLaunch(stored, CDBLaunchOrder::StatusProcessed, 1750000000, 1750000100);

    // The schedule's target file is loaded and its root selected. Items and operations come from
    // the whole tree: 2 items and 1 operation.
    m_engine.SetCurSchedule(&stored);
    ASSERT_NE(m_engine.GetCurSchedule(), nullptr);
    EXPECT_EQ(m_engine.GetLaunchOrderSet().GetCount(), 1u);
    ASSERT_NE(m_engine.GetJobTree(), nullptr);
    EXPECT_EQ(m_engine.GetSelectedNode(), m_engine.GetJobTree());
    // The root GUID equals m_job.solution's, because the file was saved from that root.
    EXPECT_EQ(m_engine.GetSelectedGuid(), m_job.solution->GetGuid());
    EXPECT_EQ(m_engine.GetItems().GetCount(), 2u);
    EXPECT_EQ(m_engine.GetOperations().GetCount(), 1u);

    // Null clears the tree, the selection, the items and the launch orders.
    m_engine.SetCurSchedule(nullptr);
    EXPECT_EQ(m_engine.GetCurSchedule(), nullptr);
    EXPECT_EQ(m_engine.GetJobTree(), nullptr);
    EXPECT_EQ(m_engine.GetSelectedNode(), nullptr);
    EXPECT_TRUE(m_engine.GetItems().IsEmpty());
    EXPECT_TRUE(m_engine.GetLaunchOrderSet().IsEmpty());
}

} // namespace
