// The solution tree page on the real document: filling and rebuilding, the change codes, icon
// clicks, deleting, drag and drop with the page's own drag data, the enabling of its buttons and
// commands, and the context menu.

#include "GuiTest.h"

#include "app/AppTestSupport.h"
#include "app/FrameTestSupport.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/DocSeams.h"
#include "app/tree/DragItem.h"
#include "app/tree/FrmLeftView.h"
#include "app/tree/LeftTreeCtrl.h"
#include "app/tree/SolutionImages.h"
#include "app/views/ViewLeft.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandRouter.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using apptest::CRecordingPage;
using apptest::HeardLog;

namespace {

using Role = quillon::CTreeWidgetControl::Role;

// Attaches a new node of the given kind under the parent and returns it. Sources and destinations
// get a folder point at /tmp/tree-<name>; no folder is created here. Each node gets a GUID, so a
// rebuild can find a stored selection by it.
CZemNode* Add(CZemNode* parent, const std::string& name, int kind)
{
    auto* node = AttachChildNode(parent, new CZemNode(name, kind));
    if (kind == CObjNode::kSource || kind == CObjNode::kDestination) {
        node->GetPoint().SetType(CTansPoint::kFolder);
        node->GetPoint().SetUrl("/tmp/tree-" + name);
    }
    node->CreateGuid();
    return node;
}

// One run of a sheet: its mode (-1 the Schedule sheet) and parent window; each is cancelled.
struct SheetRun {
    int mode;
    QWidget* parent;
    // Equality lets QCOMPARE check whole vectors of runs.
    bool operator==(const SheetRun& other) const { return mode == other.mode && parent == other.parent; }
};

// Replaces the document's wizard and schedule sheets with recorders. They capture runs by
// reference, so the vector must outlive the seams: the fixture resets them in its destructor, and
// the router test resets them itself.
void ScriptSheets(std::vector<SheetRun>& runs)
{
    ZemDocSeams().wizardSheet = [&runs](CZemItem&, CZemNode*, int mode, QWidget* parent, int*,
                                    CDBScheduleObj&) {
        runs.push_back({mode, parent});
        return 2;
    };
    ZemDocSeams().scheduleSheet = [&runs](CDBScheduleObj&, QWidget* parent) {
        runs.push_back({-1, parent});
        return 2;
    };
}

// The real document with the tree page as its left page and a recording page on the right.
struct Fixture {
    explicit Fixture(CSQLiteDatabase* database = nullptr) : doc(database)
    {
        // The sheets are scripted before the page exists, so the page never sees the real ones.
        ScriptSheets(sheets);
        host.resize(300, 400);
        page = new CFrmLeftView(&doc, &host);
        // The recording page on the right logs every notice it hears into log, which is where
        // SelectionCodes reads from.
        doc.GetRightPages().AddPage(9, new CRecordingPage(log, "right"), &host);
        doc.GetLeftPages().AddPage(5, page, &host);
        doc.GetLeftPages().ShowPage(5);
        doc.GetLeftPages().PlacePage(page, 0, 0, 300, 400);
        host.show();
        // The new document comes last, once both pages are placed and shown, so its notices reach
        // the tree page.
        doc.OnNewDocument();
    }
    // sheets and log are declared before host and doc, so they are destroyed after the pages and
    // seams that write to them.
    ~Fixture()
    {
        // The seams go back to their defaults before sheets dies, because the scripted lambdas
        // refer to it.
        ZemDocSeams() = CZemDocSeams();
        doc.SetModifiedFlag(false);
        // A test may have deleted the root, so the tree's modified marks are cleared only when
        // there is one.
        if (doc.GetRoot())
            doc.GetRoot()->ClearModifiedTree();
    }
    // The sample solution (the project has no file yet).
    void OpenSample(const std::string& name = "Sample.dat")
    {
        CProject project;
        // The project is named inside the projects folder but nothing is written there.
        project.SetPath(CAppSettings::GetProjectsFolder() + name);
        doc.OpenProject(project);
    }
    // Solution > P1 > T1 > S1 > D1, D2; T1 > S2 > D3; P2 > T2.
    void OpenSmall()
    {
        OpenSample("Small.dat");
        CZemNode* root = doc.GetRoot();
        // The selection is dropped before the children are deleted, so the document holds no
        // pointer to a deleted node.
        doc.SelectNode(nullptr);
        root->DeleteChildren();
        p1 = Add(root, "P1", CObjNode::kProject);
        t1 = Add(p1, "T1", CObjNode::kJob);
        s1 = Add(t1, "S1", CObjNode::kSource);
        d1 = Add(s1, "D1", CObjNode::kDestination);
        d2 = Add(s1, "D2", CObjNode::kDestination);
        s2 = Add(t1, "S2", CObjNode::kSource);
        d3 = Add(s2, "D3", CObjNode::kDestination);
        p2 = Add(root, "P2", CObjNode::kProject);
        t2 = Add(p2, "T2", CObjNode::kJob);
        // Nodes attached directly send no notices, so a SolutionLoaded notice rebuilds the tree
        // from them. The tree is then expanded so every item has a rectangle to click, and the log
        // is cleared so a test sees only its own notices. The tree ends with 10 items: the root
        // and the nine nodes.
        doc.NotifyAll(nullptr, kChangeSolutionLoaded);
        Tree()->expandAll();
        log.clear();
    }
    // Selects the node as a click on its item would.
    void Select(CZemNode* node) { Tree()->setCurrentItem(node ? Item(node) : nullptr); }
    // Maps the node's tree handle to its widget item. This is null for a node that has no item.
    QTreeWidgetItem* Item(const CMFCObjNode* node) const
    {
        return page->GetTreeControl().GetItem(node->GetTreeItem());
    }
    CLeftTreeCtrl* Tree() const { return page->GetTree(); }
    // The node behind the current item, or null when there is no current item or the node is not a
    // CZemNode.
    CZemNode* Current() const
    {
        QTreeWidgetItem* item = Tree()->currentItem();
        return item ? dynamic_cast<CZemNode*>(quillon::CTreeWidgetControl::GetNode(item)) : nullptr;
    }
    // Counts every item, children of collapsed items included, by walking each top-level item
    // recursively.
    int ItemCount() const
    {
        int count = 0;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            ++count;
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
            walk(Tree()->topLevelItem(i));
        return count;
    }
    // The objects of the selection notices the right page heard, in order. Tests use it to count
    // how often a selection reached the other pages.
    std::vector<CObj*> SelectionCodes() const
    {
        std::vector<CObj*> seen;
        for (const apptest::Heard& heard : log)
            if (heard.who == "right" && heard.code == kChangeSelection)
                seen.push_back(heard.object);
        return seen;
    }

    std::vector<SheetRun> sheets;
    HeardLog log;
    QWidget host;
    CZemDoc doc;
    CFrmLeftView* page = nullptr;
    CZemNode* p1 = nullptr;
    CZemNode* t1 = nullptr;
    CZemNode* s1 = nullptr;
    CZemNode* d1 = nullptr;
    CZemNode* d2 = nullptr;
    CZemNode* s2 = nullptr;
    CZemNode* d3 = nullptr;
    CZemNode* p2 = nullptr;
    CZemNode* t2 = nullptr;
};

// A point on the item's icon, or on its label.
QPoint IconPoint(CLeftTreeCtrl* tree, QTreeWidgetItem* item)
{
    // Scans the row's middle line from left to right and takes the first x at which the tree
    // reports this item's icon. It then steps 4 pixels in, so the point is inside the icon and not
    // on its edge. It returns (-1, -1) when no x hits the icon.
    const QRect rect = tree->visualItemRect(item);
    for (int x = rect.left(); x <= rect.right(); ++x)
        if (tree->ItemIconAt(QPoint(x, rect.center().y())) == item)
            return QPoint(x + 4, rect.center().y());
    return QPoint(-1, -1);
}

QPoint LabelPoint(CLeftTreeCtrl* tree, QTreeWidgetItem* item)
{
    const QRect rect = tree->visualItemRect(item);
    const QPoint icon = IconPoint(tree, item);
    // 20 pixels right of the icon point falls on the label text.
    return QPoint(icon.x() + 20, rect.center().y());
}

QImage ImageOf(const QIcon& icon)
{
    // Both icons are rendered at the same size and format, so equality compares pixels rather than
    // icon objects.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Press, release, double-click, release, as a mouse sends them.
void DoubleClick(QWidget* viewport, const QPoint& at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    // One global position serves both hand-built events; only the first click goes through QTest.
    const QPointF global = viewport->mapToGlobal(QPointF(at));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), global, Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

struct DragResult {
    int overEffect;   // what the drag-over answered
    bool dropped;     // the drop was taken
};

// Enter, move and (optionally) drop at the target's item, with or without Ctrl.
DragResult SendDrag(CLeftTreeCtrl* tree, QMimeData* data, QTreeWidgetItem* target, bool ctrl,
    bool drop = true)
{
    QWidget* viewport = tree->viewport();
    // With no target the point lies 3 pixels above the bottom of the viewport, near its left edge.
    const QPoint at = target ? tree->visualItemRect(target).center() : QPoint(5, viewport->height() - 3);
    const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    // All three actions are offered, so the tree's choice depends only on the target and on Ctrl.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &move);
    DragResult result{DROPEFFECT_NONE, false};
    // An accepted drag-over maps to COPY when Qt chose the copy action and to MOVE for any other
    // action; a refused one stays NONE.
    if (move.isAccepted())
        result.overEffect = move.dropAction() == Qt::CopyAction ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    // Without the drop, the drag-over state, such as the drop mark, is left for the test to
    // inspect.
    if (drop) {
        QDropEvent dropEvent(QPointF(at), actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &dropEvent);
        result.dropped = dropEvent.isAccepted();
    }
    return result;
}

} // namespace

class SolutionTreePageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so each one starts from a fresh home.
    void init() { apptest::FreshHome(); }
    void layoutOfTheButtonsAndTree();
    void sampleSolutionFillsTheTree();
    void rebuildSelectsStoredGuidElseMarkedElseRoot();
    void rebuildTellsOnlyTheFinalSelection();
    void nodeAddedInsertedAndSelectedContentsDeletedEmpties();
    void deletingSelectsTheParent();
    void iconClicksToggleTheDestination();
    void handCursorOverADestinationIcon();
    void dragAndDrop();
    void refusedDragData();
    void enablingBySelectionAndBusy();
    void keyboardContextMenuOpensInsideThePage();
    void buttonsAndDoubleClickGoThroughTheRouter();
    void namesAreShownWithTheirControlCharactersEscaped();
};

void SolutionTreePageTest::layoutOfTheButtonsAndTree()
{
    quillon::CRecordingUi ui;
    Fixture f;
    QCOMPARE(f.page->size(), QSize(300, 400));
    // w = ((300 - 4) - 4) / 3 = 97.
    QCOMPARE(f.page->GetAddButton()->geometry(), QRect(4, 4, 95, 18));
    QCOMPARE(f.page->GetDelButton()->geometry(), QRect(101, 4, 95, 18));
    QCOMPARE(f.page->GetPropButton()->geometry(), QRect(198, 4, 95, 18));
    // Each button is 2 pixels narrower than its 97-pixel slot, so their left edges step by 97. The
    // tree starts below the buttons at y = 25 and fills the remaining 375 pixels.
    QCOMPARE(f.Tree()->geometry(), QRect(0, 25, 300, 375));
    QCOMPARE(f.page->GetAddButton()->objectName(), QString("1014"));
    QCOMPARE(f.page->GetDelButton()->objectName(), QString("1015"));
    QCOMPARE(f.page->GetPropButton()->objectName(), QString("1016"));
    QCOMPARE(f.Tree()->objectName(), QString("1000"));
    // The tree draws no check boxes.
    QVERIFY(!f.page->GetTreeControl().HasCheckBoxes());
}

void SolutionTreePageTest::sampleSolutionFillsTheTree()
{
    quillon::CRecordingUi ui;
    // The sample solution, written with its second destination disabled.
    const std::string path = CAppSettings::GetProjectsFolder() + "Images.dat";
    {
        CZemNode holder;
        std::unique_ptr<CZemNode> root(
            dynamic_cast<CZemNode*>(holder.LoadTreeFromText(CZemDoc::SampleSolutionText())));
        QVERIFY(root);
        auto* graphics = dynamic_cast<CZemNode*>(root->FindByName("FromGraphics"));
        QVERIFY(graphics);
        auto* off = dynamic_cast<CZemNode*>(graphics->GetChildren().GetHead());
        off->SetDisabled(true);
        QVERIFY(root->SaveToFile(path));
    }
    Fixture f;
    CProject project;
    project.SetPath(path);
    f.doc.OpenProject(project);
    // The sample gives 7 items.
    QCOMPARE(f.ItemCount(), 7);

    const std::vector<QIcon> images = SolutionTreeImages();
    QCOMPARE(images.size(), size_t(18));
    int disabledSeen = 0;
    f.doc.GetRoot()->ForEach([&](CObjNode* node, void*) {
        auto* zem = dynamic_cast<CZemNode*>(node);
        QTreeWidgetItem* item = f.Item(zem);
        QVERIFY(item);
        QCOMPARE(item->text(0), QString::fromStdString(zem->GetName()));
        // The image index is the node's type times two, plus one when the node is disabled. For
        // example, a destination shows 10 enabled and 11 disabled, the pair compared below.
        const int expected = zem->GetType() * 2 + (zem->IsDisabled() ? 1 : 0);
        disabledSeen += zem->IsDisabled() ? 1 : 0;
        QCOMPARE(item->data(0, Role::kImageRole).toInt(), expected);
        // The item's mark starts from the node's state, though no check box shows it.
        QCOMPARE(f.page->GetTreeControl().GetCheck(zem->GetTreeItem()), zem->IsDisabled());
        // The shown icon's pixels match the table entry at that index, not only the stored index.
        QCOMPARE(ImageOf(item->icon(0)), ImageOf(images[static_cast<size_t>(expected)]));
    }, nullptr);
    QCOMPARE(disabledSeen, 1);
    // The disabled and the enabled destination look different.
    QVERIFY(ImageOf(images[10]) != ImageOf(images[11]));

    // No stored GUID: the first marked node of the file ("FromMy SourceFiles") is selected, its
    // ancestors and itself expanded, and the document knows it.
    CZemNode* marked = f.doc.GetSelectedNode();
    QVERIFY(marked);
    QCOMPARE(marked->GetName(), std::string("FromMy SourceFiles"));
    QCOMPARE(f.Current(), marked);
    for (CObjNode* node = marked; node; node = node->GetParent())
        QVERIFY(f.Item(dynamic_cast<CMFCObjNode*>(node))->isExpanded());
    QVERIFY(f.doc.GetItems().GetCount() == 1);
}

void SolutionTreePageTest::rebuildSelectsStoredGuidElseMarkedElseRoot()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    // By GUID: the stored one wins over a marked node.
    f.doc.SelectNode(f.d3);
    f.s1->SetState(f.s1->GetState() | CObjNode::kStateMarked);
    f.doc.NotifyAll(nullptr, kChangeSubtreeMoved);
    QCOMPARE(f.doc.GetSelectedNode(), f.d3);
    // Only the selected node's ancestors are expanded: marked s1 and unrelated p2 stay closed.
    QVERIFY(!f.Item(f.s1)->isExpanded());
    QCOMPARE(f.Current(), f.d3);
    QVERIFY(f.Item(f.s2)->isExpanded());
    QVERIFY(f.Item(f.t1)->isExpanded());
    QVERIFY(!f.Item(f.p2)->isExpanded());

    // The stored GUID names no node any more: the first marked one.
    f.d3->SetState(f.d3->GetState() & ~CObjNode::kStateMarked);
    f.d3->CreateGuid();
    f.doc.NotifyAll(nullptr, kChangeSubtreeMoved);
    QCOMPARE(f.doc.GetSelectedNode(), f.s1);
    QCOMPARE(f.Current(), f.s1);

    // Neither: the root.
    f.s1->SetState(f.s1->GetState() & ~CObjNode::kStateMarked);
    f.s1->CreateGuid();
    f.doc.NotifyAll(nullptr, kChangeSubtreeMoved);
    QCOMPARE(f.doc.GetSelectedNode(), f.doc.GetRoot());
    QCOMPARE(f.Current(), f.doc.GetRoot());
}

void SolutionTreePageTest::rebuildTellsOnlyTheFinalSelection()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    f.Select(f.d2);
    f.log.clear();
    // Rebuilding empties the control and refills it; without the page's lock, each step would
    // report a selection.
    f.doc.NotifyAll(nullptr, kChangeSubtreeMoved);
    // Emptying the control told the document nothing; the selection at the end did.
    QCOMPARE(f.SelectionCodes(), (std::vector<CObj*>{f.d2}));
    QCOMPARE(f.doc.GetSelectedNode(), f.d2);
    // The lock count returns to zero, so the page takes selections from the control again.
    QCOMPARE(f.page->GetLockCount(), 0);
}

void SolutionTreePageTest::nodeAddedInsertedAndSelectedContentsDeletedEmpties()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    f.doc.SelectNode(f.p2);
    const int before = f.ItemCount();
    CZemNode* added = Add(f.t2, "S9", CObjNode::kSource);
    Add(added, "D9", CObjNode::kDestination);
    f.log.clear();
    // The notice inserts the new source and its destination as two items under T2's item, selects
    // the source and expands its ancestors.
    f.doc.NotifyNodeChanged(added);
    QCOMPARE(f.ItemCount(), before + 2);
    QCOMPARE(f.Item(added)->parent(), f.Item(f.t2));
    // A source's enabled image is 8.
    QCOMPARE(f.Item(added)->data(0, Role::kImageRole).toInt(), 8);
    QCOMPARE(f.Current(), added);
    QCOMPARE(f.doc.GetSelectedNode(), added);
    QVERIFY(f.Item(f.p2)->isExpanded());
    // Under the lock: the selection reached the document once, from the page's own call.
    QCOMPARE(f.SelectionCodes(), (std::vector<CObj*>{added}));

    // A rename without a node refreshes the selected node's text.
    added->SetName("Renamed");
    f.doc.NotifyAll(nullptr, kChangeNode);
    QCOMPARE(f.Item(added)->text(0), QString("Renamed"));

    // DeleteContents empties the control and clears the document's selection.
    f.doc.DeleteContents();
    QCOMPARE(f.Tree()->topLevelItemCount(), 0);
    QCOMPARE(f.doc.GetSelectedNode(), nullptr);
}

void SolutionTreePageTest::deletingSelectsTheParent()
{
    quillon::CRecordingUi ui;
    struct Case {
        const char* name;
        // Each case holds lambdas instead of nodes because every case builds its own fixture with
        // new nodes.
        std::function<CZemNode*(Fixture&)> select;
        std::function<CZemNode*(Fixture&)> remove;
        std::function<CZemNode*(Fixture&)> parent;
        // The items removed are the node plus everything below it. Removing d1 takes 1, s1 with D1
        // and D2 takes 3, and t1 with S1, D1, D2, S2 and D3 takes 6.
        int itemsGone;
    };
    const Case cases[] = {
        {"the selected node", [](Fixture& f) { return f.d1; }, [](Fixture& f) { return f.d1; },
            [](Fixture& f) { return f.s1; }, 1},
        {"a source whose destination is selected", [](Fixture& f) { return f.d2; },
            [](Fixture& f) { return f.s1; }, [](Fixture& f) { return f.t1; }, 3},
        {"a task holding the selection two levels down", [](Fixture& f) { return f.d3; },
            [](Fixture& f) { return f.t1; }, [](Fixture& f) { return f.p1; }, 6},
        {"a node beside the selection", [](Fixture& f) { return f.d3; },
            [](Fixture& f) { return f.s1; }, [](Fixture& f) { return f.t1; }, 3},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.OpenSmall();
        f.Select(c.select(f));
        const int before = f.ItemCount();
        CZemNode* parent = c.parent(f);
        // In each case the removed node's parent ends up selected, current and marked. This holds
        // in the last case too, where the selection d3 was outside the removed subtree.
        f.doc.NotifyAll(c.remove(f), kChangeNodeRemoved);
        QVERIFY2(f.ItemCount() == before - c.itemsGone, c.name);
        QVERIFY2(f.doc.GetSelectedNode() == parent, c.name);
        QVERIFY2(f.Current() == parent, c.name);
        QVERIFY2((parent->GetState() & CObjNode::kStateMarked) != 0, c.name);
        QVERIFY2(f.page->GetLockCount() == 0, c.name);
        // A rebuild afterwards walks only live nodes.
        f.doc.NotifyAll(nullptr, kChangeSubtreeMoved);
        QVERIFY2(f.doc.GetSelectedNode() == parent, c.name);
    }
    // The Transactions list's Delete: the Source of the current item, which holds the tree's
    // selection, goes with all its destinations.
    {
        Fixture f;
        f.OpenSmall();
        f.Select(f.d1);
        // Showing the first item makes it the document's current item; removing its Source clears
        // that.
        f.doc.ShowItem(f.doc.GetItems().GetHead());
        QVERIFY(f.doc.GetCurrentItem());
        f.doc.NotifyAll(f.s1, kChangeNodeRemoved);
        f.doc.RebuildItems();
        QCOMPARE(f.doc.GetSelectedNode(), f.t1);
        QCOMPARE(f.doc.GetCurrentItem(), nullptr);
        QCOMPARE(f.doc.GetItems().GetCount(), size_t(1));
    }
    // Through the document's Delete commands: the selected node, the Transactions list's item
    // whose Source holds the selection, and the root.
    {
        Fixture f;
        f.OpenSmall();
        f.Select(f.d2);
        // The answer is queued for the confirmation box that DeleteNode asks first.
        ui.answers = {quillon::kIdYes};
        QVERIFY(f.doc.DeleteNode(f.d2));
        QCOMPARE(f.doc.GetSelectedNode(), f.s1);
        QCOMPARE(f.Current(), f.s1);
        // Removing d2 takes the 10 items down to 9. The next delete removes s1 and d1, leaving 7.
        QCOMPARE(f.ItemCount(), 9);

        f.Select(f.d1);
        f.doc.ShowItem(f.doc.GetItems().GetHead());
        ui.answers = {quillon::kIdYes};
        QVERIFY(f.doc.DeleteItem(f.doc.GetCurrentItem()));
        QCOMPARE(f.doc.GetSelectedNode(), f.t1);
        QCOMPARE(f.Current(), f.t1);
        QCOMPARE(f.ItemCount(), 7);
        QCOMPARE(f.doc.GetItems().GetCount(), size_t(1));

        ui.answers = {quillon::kIdYes};
        // Deleting the root leaves no root, no selection and no items, and the lock stays
        // balanced.
        QVERIFY(f.doc.DeleteNode(f.doc.GetRoot()));
        QCOMPARE(f.doc.GetRoot(), nullptr);
        QCOMPARE(f.doc.GetSelectedNode(), nullptr);
        QCOMPARE(f.Tree()->topLevelItemCount(), 0);
        QCOMPARE(f.page->GetLockCount(), 0);
    }
    // Code 1 without a node changes nothing.
    {
        Fixture f;
        f.OpenSmall();
        f.Select(f.d1);
        const int before = f.ItemCount();
        f.doc.NotifyAll(nullptr, kChangeNodeRemoved);
        QCOMPARE(f.ItemCount(), before);
        QCOMPARE(f.doc.GetSelectedNode(), f.d1);
        QCOMPARE(f.Current(), f.d1);
    }
}

void SolutionTreePageTest::iconClicksToggleTheDestination()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    f.Select(f.d1);
    QTreeWidgetItem* item = f.Item(f.d1);
    const QPoint icon = IconPoint(f.Tree(), item);
    QVERIFY(icon.x() >= 0);
    const std::vector<QIcon> images = SolutionTreeImages();
    QCOMPARE(f.doc.GetItems().GetCount(), size_t(1));
    // Each click on d1's icon toggles it, starting from enabled: off, on, off. The icon and image
    // index follow each toggle, and the document becomes modified.
    for (bool disabled : {true, false, true}) {
        QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, icon);
        QCOMPARE(f.d1->IsDisabled(), disabled);
        QCOMPARE(item->data(0, Role::kImageRole).toInt(), disabled ? 11 : 10);
        QCOMPARE(ImageOf(item->icon(0)), ImageOf(images[disabled ? 11 : 10]));
        // The items of the selection follow at once.
        QCOMPARE(f.doc.GetItems().GetCount(), size_t(disabled ? 0 : 1));
        QVERIFY(f.doc.IsModified());
    }
    // A click on the label selects and toggles nothing.
    QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
        LabelPoint(f.Tree(), f.Item(f.d2)));
    QCOMPARE(f.doc.GetSelectedNode(), f.d2);
    QVERIFY(!f.d2->IsDisabled());
    QVERIFY(f.d1->IsDisabled());
    // A click on another kind's icon leaves it enabled.
    QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
        IconPoint(f.Tree(), f.Item(f.s1)));
    QVERIFY(!f.s1->IsDisabled());
    // An icon click also selects its node, as the label click did for d2.
    QCOMPARE(f.doc.GetSelectedNode(), f.s1);
    QCOMPARE(f.doc.GetItems().GetCount(), size_t(1));

    // A destination read as disabled comes back with one click.
    Fixture g;
    g.OpenSmall();
    g.d3->SetDisabled(true);
    // d3 is disabled before the rebuild, so its item is built with image 11.
    g.doc.NotifyAll(nullptr, kChangeSolutionLoaded);
    g.Tree()->expandAll();
    QCOMPARE(g.Item(g.d3)->data(0, Role::kImageRole).toInt(), 11);
    QTest::mouseClick(g.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
        IconPoint(g.Tree(), g.Item(g.d3)));
    QVERIFY(!g.d3->IsDisabled());
    QCOMPARE(g.Item(g.d3)->data(0, Role::kImageRole).toInt(), 10);
}

void SolutionTreePageTest::handCursorOverADestinationIcon()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    f.doc.NotifyAll(f.d1, kChangeNode);
    QWidget* viewport = f.Tree()->viewport();
    // The hand cursor shows only over a destination's icon: the label and a source's icon do not
    // get it.
    QTest::mouseMove(viewport, IconPoint(f.Tree(), f.Item(f.d1)));
    QCOMPARE(viewport->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(viewport, LabelPoint(f.Tree(), f.Item(f.d1)));
    QVERIFY(viewport->cursor().shape() != Qt::PointingHandCursor);
    QTest::mouseMove(viewport, IconPoint(f.Tree(), f.Item(f.s1)));
    QVERIFY(viewport->cursor().shape() != Qt::PointingHandCursor);
}

void SolutionTreePageTest::dragAndDrop()
{
    quillon::CRecordingUi ui;
    struct Case {
        const char* name;
        std::function<CZemNode*(Fixture&)> dragged;
        std::function<CZemNode*(Fixture&)> target;
        bool ctrl;
        int overEffect;
        // Checks the tree after the drop.
        std::function<void(Fixture&, const std::string& draggedGuid)> after;
    };
    // The checks for a refused drop: s1 keeps its two children, t1 stays under p1, there are still
    // 10 items and the document is unmodified.
    auto unchanged = [](Fixture& f, const std::string&) {
        QCOMPARE(f.s1->GetChildren().GetCount(), size_t(2));
        QCOMPARE(f.t1->GetParent(), static_cast<CObjNode*>(f.p1));
        QCOMPARE(f.ItemCount(), 10);
        QVERIFY(!f.doc.IsModified());
    };
    // A destination goes onto its own source only as a copy with Ctrl, which gets a fresh GUID and
    // the selection. Onto another source it moves and keeps its GUID. A source is refused onto a
    // project with or without Ctrl. A task moves only onto a different project, and the solution
    // refuses it even with Ctrl.
    const Case cases[] = {
        {"destination onto its own source", [](Fixture& f) { return f.d1; },
            [](Fixture& f) { return f.s1; }, false, DROPEFFECT_NONE, unchanged},
        {"destination onto its own source, Ctrl", [](Fixture& f) { return f.d1; },
            [](Fixture& f) { return f.s1; }, true, DROPEFFECT_COPY,
            [](Fixture& f, const std::string& guid) {
                QCOMPARE(f.s1->GetChildren().GetCount(), size_t(3));
                auto* copy = dynamic_cast<CZemNode*>(f.s1->GetChildren().GetTail());
                QCOMPARE(copy->GetName(), std::string("D1"));
                QVERIFY(copy->GetGuid() != guid && !copy->GetGuid().empty());
                QCOMPARE(f.ItemCount(), 11);
                QCOMPARE(f.doc.GetSelectedNode(), copy);
                QCOMPARE(f.Current(), copy);
            }},
        {"destination onto another source", [](Fixture& f) { return f.d1; },
            [](Fixture& f) { return f.s2; }, false, DROPEFFECT_MOVE,
            [](Fixture& f, const std::string& guid) {
                QCOMPARE(f.d1->GetParent(), static_cast<CObjNode*>(f.s2));
                QCOMPARE(f.d1->GetGuid(), guid);
                QCOMPARE(f.Item(f.d1)->parent(), f.Item(f.s2));
            }},
        {"source onto a project", [](Fixture& f) { return f.s1; },
            [](Fixture& f) { return f.p2; }, false, DROPEFFECT_NONE, unchanged},
        {"source onto a project, Ctrl", [](Fixture& f) { return f.s1; },
            [](Fixture& f) { return f.p2; }, true, DROPEFFECT_NONE, unchanged},
        {"task onto itself", [](Fixture& f) { return f.t1; }, [](Fixture& f) { return f.t1; },
            false, DROPEFFECT_NONE, unchanged},
        {"task onto another project", [](Fixture& f) { return f.t1; },
            [](Fixture& f) { return f.p2; }, false, DROPEFFECT_MOVE,
            [](Fixture& f, const std::string& guid) {
                QCOMPARE(f.t1->GetParent(), static_cast<CObjNode*>(f.p2));
                QCOMPARE(f.t1->GetGuid(), guid);
                QCOMPARE(f.p1->GetChildren().GetCount(), size_t(0));
                // Rebuilt: the items follow the nodes, and the selection stayed by GUID.
                QCOMPARE(f.Item(f.t1)->parent(), f.Item(f.p2));
                QCOMPARE(f.Item(f.p1)->childCount(), 0);
                QCOMPARE(f.ItemCount(), 10);
                QCOMPARE(f.doc.GetSelectedNode(), f.d2);
                QCOMPARE(f.Current(), f.d2);
                QVERIFY(f.doc.IsModified());
            }},
        {"task onto its own project", [](Fixture& f) { return f.t1; },
            [](Fixture& f) { return f.p1; }, false, DROPEFFECT_NONE, unchanged},
        {"task onto the solution", [](Fixture& f) { return f.t1; },
            [](Fixture& f) { return f.doc.GetRoot(); }, true, DROPEFFECT_NONE, unchanged},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.OpenSmall();
        f.Select(f.d2);
        // The modified flags are cleared after OpenSmall, so unchanged can require an unmodified
        // document.
        f.doc.SetModifiedFlag(false);
        f.doc.GetRoot()->ClearModifiedTree();
        CZemNode* dragged = c.dragged(f);
        // The GUID is taken before the drop, so a move can be told from a copy afterwards.
        const std::string guid = dragged->GetGuid();
        std::unique_ptr<QMimeData> data(f.page->MakeDragData(dragged));
        const DragResult result = SendDrag(f.Tree(), data.get(), f.Item(c.target(f)), c.ctrl);
        QVERIFY2(result.overEffect == c.overEffect, c.name);
        // A drop is taken exactly when the drag-over offered an effect.
        QVERIFY2(result.dropped == (c.overEffect != DROPEFFECT_NONE), c.name);
        // The drop mark is gone after the drop.
        QVERIFY2(f.Tree()->GetDropHilite() == nullptr, c.name);
        c.after(f, guid);
        // QCOMPARE inside the lambda returns only from the lambda, so the failing case is named
        // here.
        if (QTest::currentTestFailed())
            qWarning("case: %s", c.name);
    }

    // The mark follows the cursor, is not the selection, and goes on leave.
    Fixture f;
    f.OpenSmall();
    f.Select(f.d2);
    std::unique_ptr<QMimeData> data(f.page->MakeDragData(f.d1));
    // Without a drop the mark stays on s2 while the current item stays d2.
    SendDrag(f.Tree(), data.get(), f.Item(f.s2), false, false);
    QCOMPARE(f.Tree()->GetDropHilite(), f.Item(f.s2));
    QCOMPARE(f.Current(), f.d2);
    QDragLeaveEvent leave;
    QApplication::sendEvent(f.Tree()->viewport(), &leave);
    QCOMPARE(f.Tree()->GetDropHilite(), nullptr);

    // A drop after a refused drag-over changes nothing, even when the mark is on a target that
    // could hold the node (the drop checks again).
    SendDrag(f.Tree(), data.get(), f.Item(f.s1), false, true);
    QCOMPARE(f.d1->GetParent(), static_cast<CObjNode*>(f.s1));
    QCOMPARE(f.s1->GetChildren().GetCount(), size_t(2));
    // Ctrl let go after a copying drag-over: the drop is a move, which the present parent refuses.
    SendDrag(f.Tree(), data.get(), f.Item(f.s1), true, false);
    QDropEvent drop(QPointF(f.Tree()->visualItemRect(f.Item(f.s1)).center()),
        Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.Tree()->viewport(), &drop);
    QCOMPARE(f.s1->GetChildren().GetCount(), size_t(3));

    // The document's operations refuse a target that cannot hold the node.
    QCOMPARE(f.doc.DropCopy(f.s1, f.p2), nullptr);
    QCOMPARE(f.doc.DropMove(f.d1, f.t2), nullptr);
    // A null node or a null target is refused as well.
    QCOMPARE(f.doc.DropMove(nullptr, f.t2), nullptr);
    QCOMPARE(f.doc.DropCopy(f.d1, nullptr), nullptr);
}

void SolutionTreePageTest::refusedDragData()
{
    quillon::CRecordingUi ui;
    struct Case {
        const char* name;
        std::function<QMimeData*(Fixture&)> data;
    };
    // Wraps raw bytes in the page's own drag format, so only the record's content decides the
    // outcome.
    auto record = [](QByteArray bytes) {
        auto* data = new QMimeData;
        data->setData(CDragItem::Format(), bytes);
        return data;
    };
    // The record names the node by its address, as a 64-bit number.
    auto address = [](const CZemNode* node) {
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node));
    };
    CDragItem::Token other = CDragItem::ProcessToken();
    // A token that differs from this process's token in its first byte.
    other[0] ^= 0x5a;
    const Case cases[] = {
        {"another format", [&](Fixture& f) {
             auto* data = new QMimeData;
             data->setText("D1");
             data->setData("application/x-other", CDragItem(f.d1).Serialize());
             return data;
         }},
        {"a short record", [&](Fixture& f) { return record(CDragItem(f.d1).Serialize().left(CDragItem::kRecordSize - 1)); }},
        {"a long record", [&](Fixture& f) { return record(CDragItem(f.d1).Serialize() + "x"); }},
        {"kind 2", [&](Fixture& f) { return record(CDragItem::Record(2, address(f.d1), 0, 0, CDragItem::ProcessToken())); }},
        {"object flag 1", [&](Fixture& f) { return record(CDragItem::Record(1, address(f.d1), 0, 1, CDragItem::ProcessToken())); }},
        {"another process's number", [&](Fixture& f) { return record(CDragItem::Record(1, address(f.d1), 0, 0, other)); }},
        {"no node of the tree", [&](Fixture& f) {
             // The address is shifted by 8, so it matches no node in the tree.
             return record(CDragItem::Record(1, address(f.d1) + 8, 0, 0, CDragItem::ProcessToken()));
         }},
        {"a node deleted after the drag began", [&](Fixture& f) {
             QMimeData* data = f.page->MakeDragData(f.d1);
             // The drag data is made while d1 is alive, and then d1 is removed. The member is set
             // to null so nothing in the case touches the freed node.
             f.doc.NotifyAll(f.d1, kChangeNodeRemoved);
             f.d1 = nullptr;
             return data;
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.OpenSmall();
        // The record itself is sound for a live node.
        if (std::string(c.name) == "kind 2") {
            std::unique_ptr<QMimeData> good(f.page->MakeDragData(f.d2));
            QCOMPARE(good->data(CDragItem::Format()).size(), CDragItem::kRecordSize);
            QCOMPARE(CDragItem(good.get()).FindNode(f.doc.GetRoot()), f.d2);
        }
        std::unique_ptr<QMimeData> data(c.data(f));
        const int items = f.ItemCount();
        // Onto a source with Ctrl: the drop the destination would otherwise be allowed.
        const DragResult result = SendDrag(f.Tree(), data.get(), f.Item(f.s2), true);
        QVERIFY2(result.overEffect == DROPEFFECT_NONE, c.name);
        QVERIFY2(!result.dropped, c.name);
        // s2 keeps its one destination, the item count is unchanged and no drop mark is left
        // behind.
        QVERIFY2(f.s2->GetChildren().GetCount() == 1, c.name);
        QVERIFY2(f.ItemCount() == items, c.name);
        QVERIFY2(f.Tree()->GetDropHilite() == nullptr, c.name);
    }
}

void SolutionTreePageTest::enablingBySelectionAndBusy()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    using P = CFrmLeftView;
    const int commands[] = {P::kCmdAdd, P::kCmdDelete, P::kCmdProperties, P::kCmdDuplicate,
        P::kCmdRun, P::kCmdSchedule};
    struct Case {
        const char* name;
        std::function<CZemNode*(Fixture&)> select;
        // Add, Delete, Properties, Duplicate, Run, Add to Schedule.
        std::vector<bool> enabled;
    };
    // Columns follow the order of commands. A destination refuses Add and Schedule. The root
    // refuses Delete, Duplicate and Schedule. Run needs something below the node to run, so empty
    // P2 refuses it.
    const Case cases[] = {
        {"none", [](Fixture&) { return nullptr; }, {false, false, false, false, false, false}},
        {"root", [](Fixture& f) { return f.doc.GetRoot(); }, {true, false, true, false, true, false}},
        {"project", [](Fixture& f) { return f.p1; }, {true, true, true, true, true, false}},
        {"empty project", [](Fixture& f) { return f.p2; }, {true, true, true, true, false, false}},
        {"source", [](Fixture& f) { return f.s1; }, {true, true, true, true, true, true}},
        {"destination", [](Fixture& f) { return f.d1; }, {false, true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        CZemNode* node = c.select(f);
        f.Tree()->setCurrentItem(node ? f.Item(node) : nullptr);
        QVERIFY2(f.doc.GetSelectedNode() == node, c.name);
        for (size_t i = 0; i < std::size(commands); ++i) {
            quillon::CCommandState state(commands[i]);
            QVERIFY(f.page->RunCommandUpdate(commands[i], state));
            QVERIFY2(state.IsEnabled() == c.enabled[i],
                (std::string(c.name) + " " + std::to_string(commands[i])).c_str());
        }
        // The three buttons follow Add, Delete and Properties.
        QVERIFY2(f.page->GetAddButton()->isEnabled() == c.enabled[0], c.name);
        QVERIFY2(f.page->GetDelButton()->isEnabled() == c.enabled[1], c.name);
        QVERIFY2(f.page->GetPropButton()->isEnabled() == c.enabled[2], c.name);
        std::unique_ptr<QMenu> menu(f.page->MakeContextMenu());
        QCOMPARE(menu->objectName(), QString("130"));
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 6);
        const int order[] = {P::kCmdAdd, P::kCmdDuplicate, P::kCmdDelete, P::kCmdSchedule, P::kCmdRun,
            P::kCmdProperties};
        for (size_t i = 0; i < 6; ++i) {
            // The menu lists the commands in a different order, so each action's expected value is
            // looked up by its command's position in commands.
            const size_t at = static_cast<size_t>(std::find(std::begin(commands), std::end(commands), order[i]) - std::begin(commands));
            QVERIFY2(actions[static_cast<int>(i)]->isEnabled() == c.enabled[at], c.name);
        }
    }
    // Busy: Run is disabled while a run goes on.
    f.Tree()->setCurrentItem(f.Item(f.s1));
    QVERIFY(f.page->IsCommandEnabled(P::kCmdRun));
    {
        // After MSG_RUN_START, Run is off while Schedule stays on, and MSG_RUN_END turns Run back
        // on.
        CMsgSend start(MSG_RUN_START, 0);
    }
    QVERIFY(!f.page->IsCommandEnabled(P::kCmdRun));
    QVERIFY(f.page->IsCommandEnabled(P::kCmdSchedule));
    {
        CMsgSend end(MSG_RUN_END, 0);
    }
    QVERIFY(f.page->IsCommandEnabled(P::kCmdRun));
    // A source whose only destination is disabled has nothing to run.
    f.Tree()->setCurrentItem(f.Item(f.s2));
    QVERIFY(f.page->IsCommandEnabled(P::kCmdRun));
    // Clicking d3's icon disables s2's only destination and also selects d3, so s2 is made current
    // again before the check.
    QTest::mouseClick(f.Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
        IconPoint(f.Tree(), f.Item(f.d3)));
    f.Tree()->setCurrentItem(f.Item(f.s2));
    QVERIFY(!f.page->IsCommandEnabled(P::kCmdRun));
}

void SolutionTreePageTest::keyboardContextMenuOpensInsideThePage()
{
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    f.Tree()->setCurrentItem(f.Item(f.s1));
    QPoint shownAt(-1, -1);
    QStringList texts;
    QString name;
    // The menu blocks inside sendEvent, so this timer runs once it is open. It records where the
    // menu is and what it holds, then closes it so sendEvent returns.
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        shownAt = popup->pos();
        name = popup->objectName();
        for (QAction* action : popup->actions())
            texts << action->text();
        popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(100, 100), f.Tree()->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(f.Tree(), &event);
    // From the keyboard the menu opens at (5, 5) inside the page, whatever point the event
    // carried.
    const QPoint expected = f.page->mapToGlobal(QPoint(5, 5));
    QCOMPARE(f.page->GetLastMenuPos(), expected);
    QCOMPARE(shownAt, expected);
    QCOMPARE(name, QString("130"));
    QCOMPARE(texts, (QStringList{"Add", "Duplicate", "Delete", "Add to Schedule", "Run", "Properties"}));

    // From the mouse: where the mouse is.
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    const QPoint mouse = f.Tree()->viewport()->mapToGlobal(QPoint(40, 30));
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(40, 30), mouse);
    QApplication::sendEvent(f.Tree()->viewport(), &byMouse);
    QCOMPARE(f.page->GetLastMenuPos(), mouse);
}

void SolutionTreePageTest::buttonsAndDoubleClickGoThroughTheRouter()
{
    quillon::CRecordingUi ui;
    std::vector<SheetRun> sheets;
    apptest::Window window;
    // The page is registered before the window opens, and the sheets are scripted after
    // registration, so the window's page uses the recorders.
    RegisterSolutionTreePage();
    ScriptSheets(sheets);
    QVERIFY(window.Open());
    CZemDoc* doc = window.Doc();
    auto* page = dynamic_cast<CFrmLeftView*>(doc->GetLeftPages().FindPage(5));
    QVERIFY(page);
    QVERIFY(doc->GetRoot());
    QVERIFY(page->GetTree()->topLevelItemCount() == 1);
    using P = CFrmLeftView;
    // The Transactions page's commands of the same ids stay with the right view.
    bool rightRan = false;
    // A Delete handler on the right page catches any Delete routed to it instead of to the tree
    // page.
    window.pages[2]->AddCommand(P::kCmdDelete, [&rightRan] { rightRan = true; });

    CZemNode* source = doc->GetRoot()->FindFirstSource();
    QVERIFY(source);
    page->GetTree()->setCurrentItem(page->GetTreeControl().GetItem(source->GetTreeItem()));
    QCOMPARE(doc->GetSelectedNode(), source);
    // Delete asks first (No keeps the node); Add and Prop open their sheets over the page.
    ui.answers = {quillon::kIdNo};
    // With No, one box captioned "Delete" names the source in quotes, and the node stays.
    QTest::mouseClick(page->GetDelButton(), Qt::LeftButton);
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].caption, std::string("Delete"));
    QVERIFY(ui.boxes[0].text.find("'" + source->GetName() + "'") != std::string::npos);
    QVERIFY(!rightRan);
    QTest::mouseClick(page->GetAddButton(), Qt::LeftButton);
    QTest::mouseClick(page->GetPropButton(), Qt::LeftButton);
    // Add opens the sheet in mode 0 and Properties in mode 1, both parented to the page.
    QCOMPARE(sheets, (std::vector<SheetRun>{{0, page}, {1, page}}));

    // The router asks the page while the left view is active.
    page->GetTree()->setFocus();
    quillon::CCommandRouter& router = window.Frame()->GetRouter();
    // These checks run only if focusing the tree made the left view the frame's active view.
    if (window.Frame()->GetActiveView() == window.Frame()->GetLeftView()) {
        auto* destination = dynamic_cast<CZemNode*>(source->GetChildren().GetHead());
        page->GetTree()->setCurrentItem(page->GetTreeControl().GetItem(destination->GetTreeItem()));
        QVERIFY(!router.Query(P::kCmdAdd).IsEnabled());
        QVERIFY(!router.Query(P::kCmdSchedule).IsEnabled());
        QVERIFY(router.Query(P::kCmdDelete).IsEnabled());
        page->GetTree()->setCurrentItem(page->GetTreeControl().GetItem(source->GetTreeItem()));
        QVERIFY(router.Query(P::kCmdSchedule).IsEnabled());
        sheets.clear();
        QVERIFY(router.Route(P::kCmdSchedule));
        // Routing Schedule runs the schedule sheet over the page.
        QCOMPARE(sheets, (std::vector<SheetRun>{{-1, page}}));
    }

    // A double-click opens the properties and folds nothing.
    sheets.clear();
    QTreeWidgetItem* item = page->GetTreeControl().GetItem(source->GetTreeItem());
    QVERIFY(item->isExpanded());
    // The double-click opens the properties, and the item stays expanded instead of folding.
    DoubleClick(page->GetTree()->viewport(), LabelPoint(page->GetTree(), item));
    QCOMPARE(sheets, (std::vector<SheetRun>{{1, page}}));
    QVERIFY(item->isExpanded());
    // On a destination's icon the first click toggles it, the second opens the properties.
    auto* destination = dynamic_cast<CZemNode*>(source->GetChildren().GetHead());
    sheets.clear();
    DoubleClick(page->GetTree()->viewport(),
        IconPoint(page->GetTree(), page->GetTreeControl().GetItem(destination->GetTreeItem())));
    // The destination was enabled before, so the first click on its icon disabled it.
    QVERIFY(destination->IsDisabled());
    QCOMPARE(sheets, (std::vector<SheetRun>{{1, page}}));

    // Without the wizard sheet Add and Prop are off, whatever the selection.
    ZemDocSeams().wizardSheet = nullptr;
    // UpdateData refreshes the buttons after the seam is removed.
    page->UpdateData(false);
    QVERIFY(!page->GetAddButton()->isEnabled());
    QVERIFY(!page->GetPropButton()->isEnabled());
    QVERIFY(page->GetDelButton()->isEnabled());

    // Delete with Yes removes the node through the page, which selects the parent.
    CZemNode* parent = dynamic_cast<CZemNode*>(source->GetParent());
    page->GetTree()->setCurrentItem(page->GetTreeControl().GetItem(source->GetTreeItem()));
    ui.answers = {quillon::kIdYes};
    QTest::mouseClick(page->GetDelButton(), Qt::LeftButton);
    QCOMPARE(doc->GetSelectedNode(), parent);
    QCOMPARE(page->GetTree()->currentItem(), page->GetTreeControl().GetItem(parent->GetTreeItem()));
    // The parent is left with one child.
    QCOMPARE(parent->GetChildren().GetCount(), size_t(1));

    // A disabled button's command does not run.
    page->GetTree()->setCurrentItem(page->GetTreeControl().GetItem(doc->GetRoot()->GetTreeItem()));
    const size_t boxes = ui.boxes.size();
    // With the root selected, Delete is disabled, so dispatching it shows no box.
    page->Dispatch(P::kCmdDelete);
    QCOMPARE(ui.boxes.size(), boxes);
    // The seams are reset and view page 5 is set to null before the window is destroyed.
    ZemDocSeams() = CZemDocSeams();
    SetViewPage(5, nullptr);
}

void SolutionTreePageTest::namesAreShownWithTheirControlCharactersEscaped()
{
    // A source and a destination named after folders whose names hold a line break and a
    // terminal's escape (a solution file keeps them so): their items show them as the log writes
    // them, one line each, while the nodes keep the names themselves.
    quillon::CRecordingUi ui;
    Fixture f;
    f.OpenSmall();
    CZemNode* source = Add(f.t2, "line\nbreak", CObjNode::kSource);
    CZemNode* destination = Add(source, "esc\x1b[31mred", CObjNode::kDestination);
    f.doc.NotifyAll(nullptr, kChangeSolutionLoaded);
    f.Tree()->expandAll();
    const std::pair<CZemNode*, QString> cases[] = {
        {source, "line\\nbreak"}, {destination, "esc\\x1b[31mred"}};
    for (const auto& [node, shown] : cases) {
        QTreeWidgetItem* item = f.Item(node);
        QVERIFY(item);
        QCOMPARE(quillon::test::ShownText(f.Tree(), f.Tree()->indexFromItem(item)), shown);
        // The item still maps back to its node.
        QCOMPARE(quillon::CTreeWidgetControl::GetNode(item), static_cast<CMFCObjNode*>(node));
    }
    QCOMPARE(source->GetName(), std::string("line\nbreak"));
    // One line high, as its neighbours.
    QCOMPARE(f.Tree()->visualItemRect(f.Item(source)).height(), f.Tree()->visualItemRect(f.Item(f.t2)).height());
}

QUILLON_GUI_TEST(SolutionTreePageTest)
#include "SolutionTreePageTest.moc"
