// Tree nodes shown in a real QTreeWidget through the tree-control adapter.

#include "GuiTest.h"

#include "model/tree/MFCObjNode.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QPainter>
#include <QPixmap>

#include <memory>
#include <string>
#include <vector>

using quillon::CTreeWidgetControl;

namespace {

// Builds a 16-by-16 icon of one solid colour, so a test can tell which image list entry an item
// shows by sampling the pixel at (8, 8).
QIcon Swatch(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Solution > Project > Job > (Docs > Backup, Hidden > Below), each with its GUID and images.
struct Tree {
    // Docs and Hidden share type and images, but only Hidden has the hidden state, so Hidden and
    // its child Below are expected to stay out of the widget. Docs starts checked, giving the
    // check-mark tests one marked node.
    Tree()
    {
        root = std::make_unique<CMFCObjNode>("Solution", 1);
        project = Add(root.get(), "Project", 2, 2, 3);
        job = Add(project, "Job", 3, 4, -1);
        docs = Add(job, "Docs", 4, 5, 6);
        backup = Add(docs, "Backup", 5, 7, 7);
        hidden = Add(job, "Hidden", 4, 5, 6);
        hidden->SetState(CObjNode::kStateHidden);
        Add(hidden, "Below", 5, 7, 7);
        root->SetGuid("{00000000-0000-0000-0000-000000000001}");
        docs->SetGuid("{00000000-0000-0000-0000-000000000004}");
        docs->SetState(CObjNode::kStateChecked);
        backup->SetGuid("{00000000-0000-0000-0000-000000000005}");
    }
    // The cast assumes AddChild returns a CMFCObjNode. The last two arguments are the normal and
    // selected image indices; Job passes -1 as its selected image.
    static CMFCObjNode* Add(CObjNode* parent, const char* name, int type, int image, int selected)
    {
        auto* node = static_cast<CMFCObjNode*>(parent->AddChild(name));
        node->SetType(type);
        node->SetImages(image, selected);
        return node;
    }
    // The root is held by unique_ptr; the other pointers are raw and point into the tree below it.
    std::unique_ptr<CMFCObjNode> root;
    CMFCObjNode *project, *job, *docs, *backup, *hidden;
};

// Flattens the items depth-first into lines indented two spaces per level, so a whole tree shape
// compares as one QStringList; Backup at depth 4 gets eight spaces.
QStringList Shown(const QTreeWidget& widget)
{
    QStringList lines;
    // Held in a std::function so the lambda can call itself through the captured reference.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, ' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < widget.topLevelItemCount(); ++i)
        walk(widget.topLevelItem(i), 0);
    return lines;
}

} // namespace

class TreeWidgetControlTest : public QObject {
    Q_OBJECT

private slots:
    void nodesShowWithTextsOrderImagesAndMarks();
    void selectExpandAndDeleteASubtree();
    void checkMarksWithoutCheckBoxes();
    void handlesOfGoneItemsAreRefused();
};

void TreeWidgetControlTest::nodesShowWithTextsOrderImagesAndMarks()
{
    QTreeWidget widget;
    // The second argument turns check boxes on; checkMarksWithoutCheckBoxes passes false and
    // expects no CheckStateRole data.
    CTreeWidgetControl control(&widget, true);
    // Eight icons for indices 0 to 7, each a distinct colour: image 5 is magenta, 6 yellow, 7
    // black.
    control.SetImageList({Swatch(Qt::gray), Swatch(Qt::red), Swatch(Qt::green), Swatch(Qt::blue),
        Swatch(Qt::cyan), Swatch(Qt::magenta), Swatch(Qt::yellow), Swatch(Qt::black)});
    Tree tree;
    tree.root->InsertIntoTree(control, false);

    // Hidden and Below are absent: the hidden state keeps a node and its subtree out of the
    // widget.
    QCOMPARE(Shown(widget), QStringList({"Solution", "  Project", "    Job", "      Docs",
        "        Backup"}));
    QTreeWidgetItem* docs = control.GetItem(tree.docs->GetTreeItem());
    QVERIFY(docs);
    // GetItem maps a node's handle to its widget item, and GetNode maps the item back to the node.
    QCOMPARE(CTreeWidgetControl::GetNode(docs), tree.docs);
    QCOMPARE(docs->data(0, CTreeWidgetControl::kImageRole).toInt(), 5);
    QCOMPARE(docs->data(0, CTreeWidgetControl::kSelectedImageRole).toInt(), 6);
    QVERIFY(!docs->icon(0).isNull());
    // The job asked for its image while selected too (-1).
    QTreeWidgetItem* job = control.GetItem(tree.job->GetTreeItem());
    // Job's -1 selected image falls back to its normal image 4.
    QCOMPARE(job->data(0, CTreeWidgetControl::kSelectedImageRole).toInt(), 4);
    // Image 0 keeps the control's default: the list's first image.
    QTreeWidgetItem* root = control.GetItem(tree.root->GetTreeItem());
    QCOMPARE(root->data(0, CTreeWidgetControl::kImageRole).toInt(), 0);
    // Index 0 in the list is the gray swatch.
    QCOMPARE(root->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::gray));
    QCOMPARE(docs->icon(0).pixmap(QSize(16, 16), QIcon::Normal).toImage().pixelColor(8, 8),
        QColor(Qt::magenta));
    QCOMPARE(docs->icon(0).pixmap(QSize(16, 16), QIcon::Selected).toImage().pixelColor(8, 8),
        QColor(Qt::yellow));

    // Check marks from state bit 2, as boxes.
    QCOMPARE(docs->checkState(0), Qt::Checked);
    QVERIFY(control.GetCheck(tree.docs->GetTreeItem()));
    // Backup has no checked state, so its box is drawn unchecked.
    QCOMPARE(control.GetItem(tree.backup->GetTreeItem())->checkState(0), Qt::Unchecked);
    // A tick by the user is what the control reports.
    control.GetItem(tree.backup->GetTreeItem())->setCheckState(0, Qt::Checked);
    QVERIFY(control.GetCheck(tree.backup->GetTreeItem()));

    // New images through the nodes.
    tree.docs->SetImages(1, 2);
    // Docs now has image 1, which is the red swatch.
    tree.root->UpdateItemImages(control, true);
    QCOMPARE(docs->data(0, CTreeWidgetControl::kImageRole).toInt(), 1);
    QCOMPARE(docs->icon(0).pixmap(QSize(16, 16), QIcon::Normal).toImage().pixelColor(8, 8),
        QColor(Qt::red));
    // A renamed node shows its new name on the next insert.
    tree.project->SetName("Renamed");
    // The kModifiedName bit is set alongside the new name before the nodes are inserted again.
    tree.project->SetModified(tree.project->GetModified() | CObjNode::kModifiedName);
    tree.root->InsertIntoTree(control, false);
    QCOMPARE(control.GetItem(tree.project->GetTreeItem())->text(0), QString("Renamed"));
    // The second insert updates the existing items; it adds no second root.
    QCOMPARE(widget.topLevelItemCount(), 1);
}

void TreeWidgetControlTest::selectExpandAndDeleteASubtree()
{
    QTreeWidget widget;
    CTreeWidgetControl control(&widget, false);
    Tree tree;
    tree.root->InsertIntoTree(control, false);
    widget.show();

    // Searches from the root for the node with this GUID, selects its item in the control and
    // returns the node.
    CMFCObjNode* found = CMFCObjNode::SelectByGuid(tree.root.get(),
        "{00000000-0000-0000-0000-000000000005}", control);
    QCOMPARE(found, tree.backup);
    QTreeWidgetItem* backup = control.GetItem(tree.backup->GetTreeItem());
    QCOMPARE(widget.currentItem(), backup);
    QVERIFY(backup->isSelected());

    // Expands each ancestor of Backup; the loop checks root, Project, Job and Docs.
    tree.backup->ExpandPath(control);
    for (CMFCObjNode* node : {tree.root.get(), tree.project, tree.job, tree.docs})
        QVERIFY2(control.GetItem(node->GetTreeItem())->isExpanded(), node->GetName().c_str());

    // Handles are read before the delete, because Docs leaves the model with it.
    const TreeItemHandle docsHandle = tree.docs->GetTreeItem();
    const TreeItemHandle backupHandle = tree.backup->GetTreeItem();
    CMFCObjNode::DeleteFromTree(control, tree.docs);
    // Deleting Docs takes its child Backup with it.
    QCOMPARE(Shown(widget), QStringList({"Solution", "  Project", "    Job"}));
    QCOMPARE(tree.job->GetChildren().GetCount(), size_t(1)); // the hidden node stays
    QCOMPARE(control.GetItem(docsHandle), nullptr);
    QCOMPARE(control.GetItem(backupHandle), nullptr);
}

void TreeWidgetControlTest::checkMarksWithoutCheckBoxes()
{
    QTreeWidget widget;
    CTreeWidgetControl control(&widget, false);
    Tree tree;
    tree.root->InsertIntoTree(control, false);
    QVERIFY(!control.HasCheckBoxes());
    const TreeItemHandle docs = tree.docs->GetTreeItem();
    // No boxes are drawn, and the nodes' marks are not pushed to the control...
    QCOMPARE(control.GetItem(docs)->data(0, Qt::CheckStateRole), QVariant());
    QVERIFY(!control.GetCheck(docs));
    // ...but a mark the tree toggles is kept.
    QVERIFY(control.SetCheck(docs, true));
    QVERIFY(control.GetCheck(docs));
    QCOMPARE(control.GetItem(docs)->data(0, Qt::CheckStateRole), QVariant());
    QVERIFY(control.SetCheck(docs, false));
    QVERIFY(!control.GetCheck(docs));
}

void TreeWidgetControlTest::handlesOfGoneItemsAreRefused()
{
    auto widget = std::make_unique<QTreeWidget>();
    CTreeWidgetControl control(widget.get(), true);
    // kNoTreeItem as parent puts the item at the top level; no node is attached.
    const TreeItemHandle top = control.InsertItem(kNoTreeItem, "top", 0, 0, nullptr);
    const TreeItemHandle child = control.InsertItem(top, "child", 0, 0, nullptr);
    QVERIFY(top != kNoTreeItem && child != kNoTreeItem && top != child);
    QCOMPARE(control.GetHandle(control.GetItem(child)), child);

    // The items vanish without the control being told, so each call below must notice that its
    // handle has no item and refuse.
    widget->clear(); // the window empties its tree itself
    QVERIFY(!control.SetItemText(child, "x"));
    QVERIFY(!control.SelectItem(top));
    QVERIFY(!control.DeleteItem(top));
    // Inserting under a parent that is gone adds nothing to the widget.
    QCOMPARE(control.InsertItem(child, "orphan", 0, 0, nullptr), kNoTreeItem);
    QCOMPARE(widget->topLevelItemCount(), 0);

    // A new item never takes an old handle.
    const TreeItemHandle again = control.InsertItem(kNoTreeItem, "again", 0, 0, nullptr);
    // Handles of vanished items are not given out again, so a stale handle cannot reach a new
    // item.
    QVERIFY(again != top && again != child);
    QTreeWidgetItem foreign;
    // An item the control never inserted has no handle.
    QCOMPARE(control.GetHandle(&foreign), kNoTreeItem);

    // With the widget itself destroyed, the control still refuses a live-looking handle.
    widget.reset();
    QVERIFY(!control.SetItemText(again, "x"));
}

QUILLON_GUI_TEST(TreeWidgetControlTest)
#include "TreeWidgetControlTest.moc"
