#include "app/ftp/FtpTreeDlg.h"

#include "app/ftp/FtpImages.h"
#include "app/ftp/FtpUiHelpers.h"
#include "engine/ftp/FtpNode.h"
#include "engine/run/MoveTrans.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "model/app/SystemUtils.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "model/bus/MsgWait.h"
#include "platform/desktop/UiService.h"
#include "platform/text/StrUtil.h"
#include "ui/app/PumpBlock.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ShownNames.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QResizeEvent>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {

// However fast a site answers, the wait notice stays up this long, so it never just flickers.
constexpr int64_t kMinimumLoadMs = 3000;
constexpr int kRepaintMs = 100;

std::function<int64_t()> g_clock;
std::function<void(int)> g_sleep;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool IsFolder(const CObjNode* node)
{
    return node && (node->GetState() & CObjNode::kStateFolder) != 0;
}

// The tree's images: a folder closed and open, and a file; 0 is none.
enum : int { kImageFolder = 1, kImageFolderOpen = 2, kImageFile = 3 };

// Folders and files get their images; placeholders none.
void AssignImages(CObjNode* node)
{
    auto* shown = dynamic_cast<CMFCObjNode*>(node);
    if (!shown)
        return;
    if (shown->GetType() == CFtpNode::kDecoy)
        shown->SetImages(0, 0);
    else if (IsFolder(shown))
        shown->SetImages(kImageFolder, kImageFolderOpen);
    else
        shown->SetImages(kImageFile, kImageFile);
    for (CObjNode* child : shown->GetChildren())
        AssignImages(child);
}

// The local files of a drop, each path whole; links to anything else do not count.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

CFtpTreeDlg::CFtpTreeDlg(QWidget* parent)
    : QWidget(parent), m_pTree(new QTreeWidget(this)), m_treeControl(m_pTree, false)
{
    setObjectName("CFtpTreeDlg");
    m_filter.SetDefaults();
    quillon::SetControlId(m_pTree, kTreeId);
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    quillon::ShowNamesEscaped(m_pTree);
    m_pTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_pTree->viewport()->setAcceptDrops(true);
    m_pTree->viewport()->installEventFilter(this);
    m_treeControl.SetImageList({QIcon(), FtpFolderImage(false), FtpFolderImage(true), FtpFileImage()});
    connect(m_pTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { OnItemExpanded(item); });
    connect(m_pTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });

    AddCommand(kDeleteCommand, [this] { OnDelete(); });
    AddCommandUpdate(kDeleteCommand, [this](quillon::CCommandState& state) {
        state.Enable(m_client.IsConnected() && m_pSelected && !IsFolder(m_pSelected));
    });
    // Nothing here can be cleared: the command is shown, but never enabled.
    AddCommand(quillon::ID_EDIT_CLEAR, [] {});
    AddCommandUpdate(quillon::ID_EDIT_CLEAR, [](quillon::CCommandState& state) { state.Enable(false); });

    Layout();
    Register("CFtpTreeDlg");
}

CFtpTreeDlg::~CFtpTreeDlg()
{
    Unregister();
    // The items point at the nodes: they go first, without telling anyone.
    m_pTree->blockSignals(true);
    m_pTree->viewport()->removeEventFilter(this);
    m_pTree->clear();
    DeleteRoot();
    // Normally logged off on close already; a tree torn down with its connection still says so,
    // but nothing may run in the windows around it meanwhile.
    quillon::CPumpBlock noPump;
    m_client.Logoff();
}

void CFtpTreeDlg::Logoff()
{
    // The tree goes with the connection: a later load of the same site must connect again.
    {
        CLockDialogGuard lock(this);
        m_pTree->clear();
    }
    DeleteRoot();
    m_client.Logoff();
}

void CFtpTreeDlg::SetWaitClockForTesting(std::function<int64_t()> clock, std::function<void(int)> sleep)
{
    g_clock = std::move(clock);
    g_sleep = std::move(sleep);
}

void CFtpTreeDlg::Layout()
{
    m_pTree->setGeometry(rect().adjusted(2, 2, -2, -2));
}

void CFtpTreeDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CFtpTreeDlg::OnGuiMsg(CMsg*)
{
    // The tree listens for nothing yet; it only tells.
}

CFtpNode* CFtpTreeDlg::NodeOf(QTreeWidgetItem* item) const
{
    return item ? dynamic_cast<CFtpNode*>(quillon::CTreeWidgetControl::GetNode(item)) : nullptr;
}

void CFtpTreeDlg::DeleteRoot()
{
    m_pSelected = nullptr;
    m_hDropMark = kNoTreeItem;
    m_pRoot.reset();
}

bool CFtpTreeDlg::LoadSite(const CFtpLoginInfo& login, const CFileFilter* filter)
{
    if (filter)
        m_filter.CopyFrom(*filter);
    else
        m_filter.SetDefaults();
    if (login.IsEmpty())
        return true;
    if (m_pRoot && login.IsEqual(m_site))
        return true;

    const auto now = [] { return g_clock ? g_clock() : SteadyMs(); };
    const int64_t start = now();
    m_site.Copy(login);
    // The tree makes one login; its title names no later attempt.
    m_site.SetAttempt(1);
    m_pSelected = nullptr;
    {
        CMsgSend noNode(MSG_FTP_NODE_CHOSEN, static_cast<CObj*>(nullptr));
    }

    {
        CLockDialogGuard lock(this);
        m_pTree->clear();
    }
    // The old tree goes now: after a failed connect the same site must be tried again, not taken
    // for shown.
    DeleteRoot();
    PumpPaintOnly();
    setUpdatesEnabled(false);
    CMsgWait wait("Loading from " + m_site.GetHostAddress());

    m_client.Logoff();
    if (!m_site.Connect(m_client)) {
        // Painted again before the box, which would otherwise stand over a frozen window.
        setUpdatesEnabled(true);
        ErrorBox(quillon::BoxOwner(this), quillon::EscapeControls(m_client.GetErrorText()), "Error");
        return false;
    }

    m_pRoot = CFtpNode::CreateSiteRoot(m_site);
    CFtpNode::ExpandFolder(filter ? &m_filter : nullptr, m_pRoot.get(), m_treeControl, m_client.GetConnection());

    for (int64_t elapsed = now() - start; elapsed < kMinimumLoadMs; elapsed = now() - start) {
        PumpPaintOnly();
        const int pause = static_cast<int>(std::min<int64_t>(kRepaintMs, kMinimumLoadMs - elapsed));
        if (g_sleep)
            g_sleep(pause);
        else
            QThread::msleep(static_cast<unsigned long>(pause));
    }

    ShowNode(m_pRoot.get());
    setUpdatesEnabled(true);
    return true;
}

void CFtpTreeDlg::ShowNode(CFtpNode* node)
{
    if (!node)
        return;
    CLockDialogGuard lock(this);
    AssignImages(node);
    node->InsertIntoTree(m_treeControl, false);
    // A placeholder taken for an entry keeps its item: its image comes now.
    node->UpdateItemImages(m_treeControl, true);
    if (auto* parent = dynamic_cast<CMFCObjNode*>(node->GetParent()))
        parent->ExpandPath(m_treeControl);
    if (node->GetTreeItem() != kNoTreeItem)
        m_treeControl.Expand(node->GetTreeItem());
}

void CFtpTreeDlg::OnItemExpanded(QTreeWidgetItem* item)
{
    if (IsLocked() || !item)
        return;
    CFtpNode* node = NodeOf(item);
    if (!node)
        return;
    quillon::CWaitCursor wait;
    CFtpNode::ExpandFolder(&m_filter, node, m_treeControl, m_client.GetConnection());
    ShowNode(node);
}

void CFtpTreeDlg::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    if (IsLocked() || !current)
        return;
    quillon::CWaitCursor wait;
    m_pSelected = NodeOf(current);
    CMsgSend chosen(MSG_FTP_NODE_CHOSEN, static_cast<CObj*>(m_pSelected));
}

void CFtpTreeDlg::SetDropMark(QTreeWidgetItem* item)
{
    const TreeItemHandle handle = m_treeControl.GetHandle(item);
    if (handle == m_hDropMark)
        return;
    ClearDropMark();
    if (!item)
        return;
    item->setBackground(0, palette().highlight());
    item->setForeground(0, palette().highlightedText());
    m_hDropMark = handle;
}

void CFtpTreeDlg::ClearDropMark()
{
    if (QTreeWidgetItem* item = m_treeControl.GetItem(m_hDropMark)) {
        item->setData(0, Qt::BackgroundRole, QVariant());
        item->setData(0, Qt::ForegroundRole, QVariant());
    }
    m_hDropMark = kNoTreeItem;
}

CFtpNode* CFtpTreeDlg::DropTargetAt(const QPoint& viewportPos)
{
    QTreeWidgetItem* item = m_pTree->itemAt(viewportPos);
    SetDropMark(item);
    CFtpNode* node = NodeOf(item);
    return IsFolder(node) ? node : nullptr;
}

bool CFtpTreeDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_pTree->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const bool files = !LocalFiles(drag->mimeData()).isEmpty() && (drag->possibleActions() & Qt::CopyAction);
        CFtpNode* folder = files ? DropTargetAt(drag->position().toPoint()) : nullptr;
        // The enter is taken for any local files, so that the moves over the items follow; each
        // move is taken over a folder only.
        if (folder || (files && event->type() == QEvent::DragEnter)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        ClearDropMark();
        return true;
    case QEvent::Drop:
        OnDrop(static_cast<QDropEvent*>(event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void CFtpTreeDlg::OnDrop(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    CFtpNode* folder = files.isEmpty() ? nullptr : DropTargetAt(event->position().toPoint());
    // Only a copy is ever answered: a move would have the file manager delete what was dropped.
    if (!folder || !(event->possibleActions() & Qt::CopyAction)) {
        ClearDropMark();
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    UploadFiles(folder, files);
    ClearDropMark();
}

int CFtpTreeDlg::UploadFiles(CFtpNode* folder, const QStringList& localPaths)
{
    int uploaded = 0;
    for (const QString& localPath : localPaths) {
        quillon::CWaitCursor wait;
        const std::string local = localPath.toStdString();
        CFtpNode::ExpandFolder(&m_filter, folder, m_treeControl, m_client.GetConnection());
        const CFtpPath remote = folder->MakeRemoteFilePath(local);
        CFtpLoginInfo target(m_site);
        target.SetRemotePath(remote);
        CMover runner(nullptr);
        const int errorsBefore = RunState::ErrorCount;
        // The runner reports a failure itself; the files after it are left alone.
        if (!CMoveTrans::UploadFile(&runner, local, target) || RunState::ErrorCount != errorsBefore)
            break;
        // A file that is not on the server now was not uploaded, whatever the runner said (a
        // local file gone since the drop gives the runner nothing to do and nothing to report).
        CFtpNode* added = folder->AddRemoteFile(remote.GetPath(), m_client.GetConnection());
        if (!added)
            break;
        ++uploaded;
        {
            CLockDialogGuard lock(this);
            AssignImages(folder);
            folder->InsertIntoTree(m_treeControl, true);
            folder->UpdateItemImages(m_treeControl, true);
        }
        if (added->GetTreeItem() != kNoTreeItem)
            m_treeControl.SelectItem(added->GetTreeItem());
    }
    return uploaded;
}

void CFtpTreeDlg::OnDelete()
{
    quillon::CFtpTransport* connection = m_client.GetConnection();
    if (!connection || !m_pSelected)
        return;
    CFtpNode* node = m_pSelected;
    const std::string question = LoadDeletePrompt() + " '" + quillon::EscapeControls(node->GetName()) + "' ?";
    if (ConfirmBox(question, "Delete") != quillon::kIdYes)
        return;
    quillon::CWaitCursor wait;
    // A refusal (a read-only account, a file gone meanwhile) shows nothing; the node stays.
    if (!connection->RemoveFile(node->GetLocation().GetPath()))
        return;
    if (m_treeControl.GetItem(m_hDropMark) && NodeOf(m_treeControl.GetItem(m_hDropMark)) == node)
        m_hDropMark = kNoTreeItem;
    CMFCObjNode::DeleteFromTree(m_treeControl, node);
    // Never a pointer into what was just deleted: the node is what the tree shows as current now.
    m_pSelected = NodeOf(m_pTree->currentItem());
}
