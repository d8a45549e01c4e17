/*
 * Shows the document's node tree in a tree control under three buttons and turns user actions into
 * document calls. Buttons, double-clicks and the context menu all go through Dispatch, which
 * checks IsCommandEnabled and then routes the command. A selection change reaches the document
 * unless the page is locked. Document changes arrive in OnChange, which edits or rebuilds the tree
 * under CFrmLockGuard so that the tree's own selection signals are not sent back. Drag enter, over
 * and drop each resolve the CDragItem record to a node of the current tree.
 */
#include "app/tree/FrmLeftView.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/frame/MainFrame.h"
#include "app/pages/PageLocks.h"
#include "app/sdi/View.h"
#include "app/tree/DragItem.h"
#include "app/tree/LeftTreeCtrl.h"
#include "app/tree/SolutionImages.h"
#include "app/views/ViewPages.h"
#include "ui/commands/CommandRouter.h"
#include "ui/controls/ControlIds.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

CFrmLeftView::CFrmLeftView(CZemDoc* document, QWidget* parent)
    : CFrmRoot(kTemplateId, parent, "Page", document),
      m_pTree(new CLeftTreeCtrl(this)),
      m_pAdd(new QPushButton("Add", this)),
      m_pDel(new QPushButton("Del", this)),
      m_pProp(new QPushButton("Prop", this)),
      m_pControl(std::make_unique<quillon::CTreeWidgetControl>(m_pTree, false))
{
    m_nStretch = 1;
    quillon::SetControlId(m_pTree, kTreeId);
    quillon::SetControlId(m_pAdd, kAddId);
    quillon::SetControlId(m_pDel, kDelId);
    quillon::SetControlId(m_pProp, kPropId);
    m_pControl->SetImageList(SolutionTreeImages());
    connect(m_pAdd, &QPushButton::clicked, this, [this] { Dispatch(kCmdAdd); });
    connect(m_pDel, &QPushButton::clicked, this, [this] { Dispatch(kCmdDelete); });
    connect(m_pProp, &QPushButton::clicked, this, [this] { Dispatch(kCmdProperties); });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { OnSelChanged(current); });
    connect(m_pTree, &CLeftTreeCtrl::iconClicked, this, &CFrmLeftView::OnIconClick);
    connect(m_pTree, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* item) { OnDoubleClick(item); });
    connect(m_pTree, &CLeftTreeCtrl::dragStarted, this, &CFrmLeftView::StartDrag);
    AddCommands();
}

CFrmLeftView::~CFrmLeftView()
{
    // The items go with the tree; no selection change may reach the page on the way.
    IncrementLock();
    // After the lock, this also stops icon clicks and drags from reaching a page that is being
    // destroyed.
    disconnect(m_pTree, nullptr, this, nullptr);
    m_dropTarget.Revoke();
}

bool CFrmLeftView::OnInitDialog()
{
    if (!CFrmRoot::OnInitDialog())
        return false;
    // The drop target goes on the viewport, where the items are drawn, and only after the base
    // initialisation succeeds.
    m_dropTarget.Register(m_pTree->viewport());
    Layout();
    UpdateData(false);
    return true;
}

void CFrmLeftView::AddCommands()
{
    // The document runs these commands; the page says when they can run.
    for (int id : {kCmdAdd, kCmdDelete, kCmdProperties, kCmdDuplicate, kCmdRun, kCmdSchedule})
        AddCommandUpdate(id, [this](quillon::CCommandState& state) {
            state.Enable(IsCommandEnabled(state.GetId()));
        });
}

bool CFrmLeftView::IsCommandEnabled(int id) const
{
    const CZemNode* node = SelectedNode();
    switch (id) {
    // Add is refused on destination nodes, Delete and Duplicate on the root, and Schedule is
    // offered only for sources; Run ignores the selection and needs an idle document with items.
    case kCmdAdd:
        return node && node->GetType() != CObjNode::kDestination;
    case kCmdDelete:
    case kCmdDuplicate:
        return node && node != m_pDocument->GetRoot();
    case kCmdProperties:
        return node != nullptr;
    case kCmdRun:
        return m_pDocument && !m_pDocument->IsBusy() && !m_pDocument->GetItems().IsEmpty();
    case kCmdSchedule:
        return node && node->GetType() == CObjNode::kSource;
    default:
        return false;
    }
}

CZemNode* CFrmLeftView::SelectedNode() const
{
    return m_pDocument ? m_pDocument->GetSelectedNode() : nullptr;
}

CZemNode* CFrmLeftView::NodeOf(const QTreeWidgetItem* item) const
{
    return item ? dynamic_cast<CZemNode*>(quillon::CTreeWidgetControl::GetNode(item)) : nullptr;
}

void CFrmLeftView::UpdateData(bool saveAndValidate)
{
    // Saving does nothing; only the button states are refreshed.
    if (saveAndValidate)
        return;
    m_pProp->setEnabled(IsCommandEnabled(kCmdProperties));
    m_pDel->setEnabled(IsCommandEnabled(kCmdDelete));
    m_pAdd->setEnabled(IsCommandEnabled(kCmdAdd));
}

void CFrmLeftView::Dispatch(int id)
{
    // A disabled command does nothing, even when it comes from a button click.
    if (!IsCommandEnabled(id))
        return;
    CView* view = nullptr;
    for (QWidget* up = parentWidget(); up && !view; up = up->parentWidget())
        view = qobject_cast<CView*>(up);
    auto* frame = qobject_cast<CMainFrame*>(window());
    // A click in the page makes its view the active one, whose pages take the commands first.
    m_pTree->setFocus(Qt::MouseFocusReason);
    // The router is used only when the focus change made this page's view the frame's active view.
    if (frame && view && frame->GetActiveView() == view) {
        frame->GetRouter().Route(id);
        return;
    }
    // The focus could not move (an inactive window): the same order by hand.
    std::vector<quillon::CCommandTarget*> targets;
    if (m_pDocument)
        for (CMFCPageDlg* page : m_pDocument->GetLeftPages().GetPages())
            targets.push_back(page);
    if (view)
        targets.push_back(view);
    targets.push_back(m_pDocument);
    targets.push_back(frame);
    // The first target that handles the command ends the walk; null targets (no document or no
    // frame) are skipped.
    for (quillon::CCommandTarget* target : targets)
        if (target && target->RunCommand(id))
            break;
    // Afterwards all command states and the buttons are refreshed, since the command may have
    // changed the selection or the tree.
    if (frame)
        frame->GetRouter().UpdateAll();
    UpdateData(false);
}

void CFrmLeftView::Layout()
{
    const QRect client = rect();
    const int l = client.left();
    const int t = client.top();
    const int r = client.left() + client.width();
    const int b = client.top() + client.height();
    // Three equal buttons fill the width, with 4 pixels of margin on each side and 2 pixels
    // between them. At width 304, w is 98, so the buttons start at 4, 102 and 200, each 96 wide
    // and 18 high. The tree fills from y 25 down.
    const int w = ((r - 4) - (l + 4)) / 3;
    m_pAdd->setGeometry(l + 4, t + 4, w - 2, 18);
    m_pDel->setGeometry(l + 4 + w, t + 4, w - 2, 18);
    m_pProp->setGeometry(l + 4 + 2 * w, t + 4, w - 2, 18);
    m_pTree->setGeometry(l, t + 25, r - l, b - (t + 25));
}

void CFrmLeftView::resizeEvent(QResizeEvent* event)
{
    CFrmRoot::resizeEvent(event);
    Layout();
}

void CFrmLeftView::OnChange(QObject*, int code, CObj* object)
{
    if (!m_pDocument)
        return;
    // object may be null or may not be a CZemNode; the node cases then do nothing.
    auto* node = dynamic_cast<CZemNode*>(object);
    switch (code) {
    case kChangeNone:
        update();
        break;
    case kChangeNodeRemoved: {
        if (!node)
            break;
        // The parent is read before the node leaves the tree. It is then selected in the tree and,
        // explicitly, in the document, since the lock keeps the tree's signal from getting there.
        CFrmLockGuard lock(this);
        auto* parent = dynamic_cast<CZemNode*>(node->GetParent());
        CMFCObjNode::DeleteFromTree(*m_pControl, node);
        if (parent)
            parent->SelectInTree(*m_pControl);
        m_pDocument->SelectNode(parent);
        break;
    }
    case kChangeProjectOpened: {
        if (!node)
            break;
        CFrmLockGuard lock(this);
        node->SelectInTree(*m_pControl);
        m_pDocument->SelectNode(node);
        break;
    }
    case kChangeSubtreeMoved:
    case kChangeSolutionLoaded:
        Rebuild();
        break;
    case kChangeContentsDeleted: {
        CFrmLockGuard lock(this);
        m_pTree->SetDropHilite(nullptr);
        m_pTree->clear();
        break;
    }
    case kChangeNode: {
        CFrmLockGuard lock(this);
        if (node) {
            node->InsertIntoTree(*m_pControl, true);
            node->ExpandPath(*m_pControl);
            node->SelectInTree(*m_pControl);
            m_pDocument->SelectNode(node);
        } else if (CZemNode* selected = SelectedNode()) {
            selected->InsertIntoTree(*m_pControl, true);
        }
        break;
    }
    default:
        // Unknown codes return before UpdateData, leaving the buttons as they were.
        return;
    }
    UpdateData(false);
}

void CFrmLeftView::Rebuild()
{
    // Emptying and filling the control is no choice of the user's; only the selection at the
    // end reaches the document.
    {
        CFrmLockGuard lock(this);
        m_pTree->SetDropHilite(nullptr);
        m_pTree->clear();
    }
    // m_pDocument is not checked here; OnChange checks it before calling.
    CZemNode* root = m_pDocument->GetRoot();
    if (root) {
        {
            CFrmLockGuard lock(this);
            root->ClearTreeItems();
            root->InsertIntoTree(*m_pControl, false);
            m_pTree->setCurrentItem(nullptr);
        }
        CMFCObjNode* chosen = nullptr;
        const std::string& guid = m_pDocument->GetSelectedGuid();
        // The selection falls back in order: the node with the saved GUID, then root's flagged
        // node, then the root. A candidate without a tree item counts as not found.
        if (!guid.empty())
            chosen = CMFCObjNode::SelectByGuid(root, guid, *m_pControl);
        if (!chosen || chosen->GetTreeItem() == kNoTreeItem)
            chosen = root->SelectFlagged(*m_pControl);
        if (!chosen || chosen->GetTreeItem() == kNoTreeItem) {
            chosen = root;
            root->SelectInTree(*m_pControl);
        }
        // These selections run outside the lock, so the tree's selection signal reaches the
        // document.
        chosen->ExpandPath(*m_pControl);
    }
    UpdateData(false);
}

void CFrmLeftView::OnSelChanged(QTreeWidgetItem* item)
{
    // The page is locked while it changes the tree itself, as in OnChange, Rebuild and the
    // destructor.
    if (IsLocked() || !m_pDocument)
        return;
    m_pDocument->SelectNode(NodeOf(item));
    UpdateData(false);
}

void CFrmLeftView::OnIconClick(QTreeWidgetItem* item)
{
    CZemNode* node = NodeOf(item);
    if (!node || !m_pDocument)
        return;
    // Items the control has no handle for are ignored.
    const TreeItemHandle handle = m_pControl->GetHandle(item);
    if (handle == kNoTreeItem)
        return;
    // The mark follows the node, so one click always flips the state the user sees.
    m_pControl->SetCheck(handle, node->IsDisabled());
    node->ToggleCheck(handle, *m_pControl);
    m_pDocument->RefreshSelection();
}

void CFrmLeftView::OnDoubleClick(QTreeWidgetItem*)
{
    Dispatch(kCmdProperties);
}

void CFrmLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens 5 pixels into the page, as there is no mouse position.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5))
                                                                     : event->globalPos();
    event->accept();
    ShowMenu(at);
}

QMenu* CFrmLeftView::MakeContextMenu()
{
    auto* menu = new QMenu(window());
    menu->setObjectName(QString::number(kMenuId));
    struct Entry {
        int id;
        const char* text;
    };
    const Entry entries[] = {{kCmdAdd, "Add"}, {kCmdDuplicate, "Duplicate"}, {kCmdDelete, "Delete"},
        {kCmdSchedule, "Add to Schedule"}, {kCmdRun, "Run"}, {kCmdProperties, "Properties"}};
    for (const Entry& entry : entries) {
        QAction* action = menu->addAction(entry.text);
        action->setObjectName(quillon::CCommandRouter::ActionName(entry.id));
        action->setEnabled(IsCommandEnabled(entry.id));
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    }
    return menu;
}

void CFrmLeftView::ShowMenu(const QPoint& globalPos)
{
    m_lastMenuPos = globalPos;
    // exec runs a nested loop in which the menu's parent window may be destroyed; the QPointer is
    // null then, and otherwise the menu is freed later.
    QPointer<QMenu> menu = MakeContextMenu();
    menu->exec(globalPos);
    if (menu)
        menu->deleteLater();
}

QMimeData* CFrmLeftView::MakeDragData(const CZemNode* node) const
{
    return CDragItem(node).MakeMimeData();
}

void CFrmLeftView::StartDrag(QTreeWidgetItem* item)
{
    const CZemNode* node = NodeOf(item);
    if (!node)
        return;
    // The drag is parented to the tree; exec blocks until the drop ends and offers copy, move and
    // link, with move as the default.
    auto* drag = new QDrag(m_pTree);
    drag->setMimeData(MakeDragData(node));
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
}

CZemNode* CFrmLeftView::AcceptableNode(const QMimeData* data) const
{
    if (!m_pDocument)
        return nullptr;
    return CDragItem(data).FindNode(m_pDocument->GetRoot());
}

bool CFrmLeftView::CanDropOn(const CZemNode* dragged, const CZemNode* target, bool copy)
{
    // A copy may go under the present parent, next to the original; a move there is refused. The
    // target's child rule applies either way, and a null target (empty space) refuses.
    return dragged && target && target->CanHaveChild(dragged->GetType()) &&
        (copy || target != dragged->GetParent());
}

int CFrmLeftView::OnDragEnter(const QMimeData* data, int keyState, QPoint)
{
    if (!AcceptableNode(data))
        return DROPEFFECT_NONE;
    // Ctrl held means copy; no target is known yet, so only the record is checked.
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

int CFrmLeftView::OnDragOver(const QMimeData* data, int keyState, QPoint point)
{
    CZemNode* dragged = AcceptableNode(data);
    if (!dragged)
        return DROPEFFECT_NONE;
    QTreeWidgetItem* item = m_pTree->itemAt(point);
    // The item under the cursor is marked even when it cannot take the node; OnDropEx drops on the
    // marked item.
    m_pTree->SetDropHilite(item);
    const bool copy = (keyState & MK_CONTROL) != 0;
    if (!CanDropOn(dragged, NodeOf(item), copy))
        return DROPEFFECT_NONE;
    return copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

void CFrmLeftView::OnDragLeave()
{
    m_pTree->SetDropHilite(nullptr);
}

int CFrmLeftView::OnDropEx(const QMimeData* data, int defaultEffect, int, QPoint)
{
    CZemNode* dragged = AcceptableNode(data);
    CZemNode* target = NodeOf(m_pTree->GetDropHilite());
    // The mark is cleared before any check, so it never outlives the drop.
    m_pTree->SetDropHilite(nullptr);
    // The drag-over answer may be stale (an old mark, Ctrl let go since): the rule is checked
    // again here.
    const bool copy = defaultEffect == DROPEFFECT_COPY;
    if (!dragged || defaultEffect == DROPEFFECT_NONE || !CanDropOn(dragged, target, copy))
        return DROPEFFECT_NONE;
    // The target comes from the mark, and the answer is DROPEFFECT_COPY after a move as well as a
    // copy.
    if (copy)
        m_pDocument->DropCopy(dragged, target);
    else
        m_pDocument->DropMove(dragged, target);
    return DROPEFFECT_COPY;
}

void RegisterSolutionTreePage()
{
    // The factory makes a new page for each document and parent it is given.
    SetViewPage(kPageSolutionTree, [](CZemDoc* document, QWidget* parent) -> CMFCPageDlg* {
        return new CFrmLeftView(document, parent);
    });
}
