/*
 * Keeps the FTP template tree in a tool panel: it loads the template file into a tree widget, lets
 * the user add sites and folders and delete or rename items, and the destructor writes the file
 * when anything changed. Each change is made on the node objects first, then redrawn through the
 * tree control. Selection, new sites, renames and field edits travel as bus messages between the
 * panel and the connection form. A lock guard keeps a rebuild from sending selection messages, and
 * the label-edit delegate sends Enter to CommitLabelEdit instead of writing into the item.
 */
#include "app/ftp/TreeTemplDlg.h"

#include "app/ftp/FtpImages.h"
#include "app/ftp/FtpUiHelpers.h"
#include "model/app/AppSettings.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileSystem.h"
#include "platform/desktop/UiService.h"
#include "platform/text/StrUtil.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <cerrno>

// Label edits end only through the panel's commit step (Enter): focus loss and Esc keep the old
// label, because the delegate never writes the text into the item itself.
class CLabelEditDelegate : public quillon::CShownNameDelegate {
public:
    CLabelEditDelegate(CTreeTemplDlg* panel) : CShownNameDelegate(panel), m_pPanel(panel) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = CShownNameDelegate::createEditor(parent, option, index);
        // The editor is remembered so the panel can read its text at commit and close it
        // afterward; an editor that is not a line edit leaves the pointer null.
        m_pEditor = qobject_cast<QLineEdit*>(editor);
        return editor;
    }
    // Left empty so no edit ever writes the item's text; only CommitLabelEdit renames, and the
    // tree shows the node's new name after reinsertion.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    QLineEdit* GetEditor() const { return m_pEditor; }
    void CloseEditor()
    {
        // The pointer is cleared before the signal, so a second call finds nothing and does not
        // close the editor twice.
        if (QLineEdit* editor = m_pEditor) {
            m_pEditor = nullptr;
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched == m_pEditor) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both Enter keys commit and are consumed here, so the base filter never handles them.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_pPanel->CommitLabelEdit();
                return true;
            }
        }
        return CShownNameDelegate::eventFilter(watched, event);
    }

private:
    CTreeTemplDlg* m_pPanel;
    mutable QPointer<QLineEdit> m_pEditor;
};

namespace {

constexpr int kMargin = 4;
constexpr int kStripHeight = 34;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 24;
constexpr int kCloseWidth = 22;

QPushButton* MakeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    quillon::SetControlId(button, id);
    // Enter belongs to the label edit; no button takes it.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Indices 0 and 1 both hold the root image: node types without an image of their own get 0 and the
// root gets 1, so a site's index 2 is the site image.
std::vector<QIcon> CTreeTemplDlg::MakeImages()
{
    const QIcon root = FtpRootImage();
    return {root, root, FtpSiteImage(), FtpFolderImage(false), FtpFolderImage(true)};
}

CTreeTemplDlg::CTreeTemplDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool), m_pTree(new QTreeWidget(this)), m_treeControl(m_pTree, false),
      m_strFilePath(CAppSettings::GetProjectsFolder() + "FtpTemplate.txt")
{
    setObjectName("CTreeTemplDlg");
    setWindowTitle("Ftp Profile");
    setModal(false);
    quillon::CDialogTemplate form(this, quillon::DialogTemplateFont());
    resize(form.Size(164, 140));

    quillon::SetControlId(m_pTree, kTreeId);
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_pTree->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_pDelegate = new CLabelEditDelegate(this);
    m_pTree->setItemDelegate(m_pDelegate);
    m_treeControl.SetImageList(MakeImages());
    connect(m_pTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });

    m_pDelete = MakeButton(this, "Delete", kDeleteId);
    m_pNewFolder = MakeButton(this, "NewFolder", kNewFolderId);
    m_pNewSite = MakeButton(this, "NewSite", kNewSiteId);
    m_pClose = MakeButton(this, ">>", kCloseId);
    connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_pNewFolder, &QPushButton::clicked, this, [this] { OnNewFolder(); });
    connect(m_pNewSite, &QPushButton::clicked, this, [this] { OnNewSite(); });
    // The ">>" button hides the panel through reject; the tree stays in memory, and the destructor
    // does the saving.
    connect(m_pClose, &QPushButton::clicked, this, [this] { reject(); });

    AddCommand(kNewSiteCommand, [this] { OnNewSite(); });
    AddCommand(kNewFolderCommand, [this] { OnNewFolder(); });
    AddCommand(kDeleteCommand, [this] { OnDelete(); });

    // The tree is filled before the buttons are enabled for its selection, and the panel registers
    // for messages last, once it has a tree to apply them to.
    LoadTemplates();
    Layout();
    UpdateData(false);
    Register("CTreeTemplDlg");
}

CTreeTemplDlg::~CTreeTemplDlg()
{
    // Unregistering first stops messages from reaching a panel being torn down; the save follows
    // while the tree is still whole.
    Unregister();
    SaveOnClose();
    // Blocked signals keep the clearing from calling OnCurrentItemChanged with nodes about to be
    // freed; the items go before the nodes they point to.
    m_pTree->blockSignals(true);
    m_pTree->clear();
    m_pSelected = nullptr;
    m_pRoot.reset();
}

void CTreeTemplDlg::Layout()
{
    const QRect area = rect();
    // The tree fills the panel above a 34-pixel strip. Buttons 60 wide start at x 8 with 2-pixel
    // gaps, at 8, 70 and 132, and the close button ends 6 pixels from the right, at 272 in a
    // 300-wide panel.
    m_pTree->setGeometry(kMargin, kMargin, area.width() - 2 * kMargin, area.height() - kStripHeight - kMargin);
    const int y = area.height() - kMargin - kButtonHeight;
    int x = 8;
    for (QPushButton* button : {m_pDelete, m_pNewFolder, m_pNewSite}) {
        button->setGeometry(x, y, kButtonWidth, kButtonHeight);
        x += kButtonWidth + 2;
    }
    m_pClose->setGeometry(area.width() - 6 - kCloseWidth, y, kCloseWidth, kButtonHeight);
}

void CTreeTemplDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CTreeTemplDlg::UpdateData(bool save)
{
    // A save call does nothing; no control value is read back.
    if (save)
        return;
    const bool selected = m_pSelected != nullptr;
    // Any selection but the root can be deleted; new items go only under the root or a folder, so
    // a selected site disables both new-item buttons.
    m_pDelete->setEnabled(selected && m_pSelected != m_pRoot.get());
    const bool container = selected
        && (m_pSelected->GetType() == CTemplNode::kRoot || m_pSelected->GetType() == CTemplNode::kFolder);
    m_pNewSite->setEnabled(container);
    m_pNewFolder->setEnabled(container);
}

CTemplNode* CTreeTemplDlg::NodeOf(QTreeWidgetItem* item) const
{
    return item ? dynamic_cast<CTemplNode*>(quillon::CTreeWidgetControl::GetNode(item)) : nullptr;
}

void CTreeTemplDlg::MakeItemsEditable()
{
    for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
}

void CTreeTemplDlg::LoadTemplates()
{
    quillon::CWaitCursor wait;
    // The selection message names no node before the old tree is freed.
    SelectTemplate(nullptr);
    m_pRoot.reset();

    CTemplNode holder;
    // The holder only reads the file; the tree it returns is owned by m_pRoot and is always typed
    // as the root, whatever the file says.
    if (auto* read = dynamic_cast<CTemplNode*>(holder.LoadTreeFromFile(m_strFilePath))) {
        m_pRoot.reset(read);
        m_pRoot->SetType(CTemplNode::kRoot);
        m_bModified = false;
    } else {
        // A missing or unreadable file gives a fresh root with new ids, marked changed so the
        // destructor writes the file.
        m_pRoot = std::make_unique<CTemplNode>("My Ftp Sites", CTemplNode::kRoot);
        m_pRoot->RegenerateGuids(false);
        m_bModified = true;
    }

    // The panel fills itself: the form is not refilled from a template it did not choose.
    CLockDialogGuard lock(this);
    m_pTree->setUpdatesEnabled(false);
    m_pTree->clear();
    m_pRoot->ClearTreeItems();
    m_pRoot->InsertIntoTree(m_treeControl, false);
    // The selection comes from the tree control after insertion and is stored without a selection
    // message; while the lock is held, OnCurrentItemChanged returns at once.
    m_pSelected = dynamic_cast<CTemplNode*>(m_pRoot->SelectFlagged(m_treeControl));
    CMFCObjNode* shown = m_pSelected ? static_cast<CMFCObjNode*>(m_pSelected) : m_pRoot.get();
    shown->ExpandPath(m_treeControl);
    MakeItemsEditable();
    UpdateData(false);
    m_pTree->setUpdatesEnabled(true);
}

void CTreeTemplDlg::SaveTemplates()
{
    std::string old;
    // The backup is written only when the old file could be read; a failed backup shows an error
    // box, but the tree is still saved.
    if (quillon::ReadWholeFile(m_strFilePath, old)) {
        CFilePath backup(m_strFilePath);
        backup.SetExtension("bak");
        std::string failure;
        // The copy may hold passwords of older files: private like the file itself.
        if (!quillon::WriteFileAtomically(backup.GetPath(), old, 0600, &failure))
            ErrorBox(quillon::EscapeControls(failure));
    }
    if (m_pRoot) {
        m_pRoot->SaveToFile(m_strFilePath);
    } else {
        CTemplNode root("My Ftp Sites", CTemplNode::kRoot);
        root.SaveToFile(m_strFilePath);
    }
}

void CTreeTemplDlg::SaveOnClose()
{
    if (m_bModified)
        SaveTemplates();
    m_bModified = false;
}

void CTreeTemplDlg::SelectTemplate(CTemplNode* node)
{
    m_pSelected = node;
    // The selection message goes out through a local CMsgSend object; a null node is sent as well.
    CMsgSend selected(MSG_FTP_TEMPLATE_SELECTED, static_cast<CObj*>(node));
}

void CTreeTemplDlg::OnCurrentItemChanged(QTreeWidgetItem* current)
{
    if (IsLocked() || !current)
        return;
    SelectTemplate(NodeOf(current));
    UpdateData(false);
}

CTemplNode* CTreeTemplDlg::NewNodeParent() const
{
    // With a site selected, new items go under the root rather than beside the site, even when the
    // site sits inside a folder.
    if (m_pSelected && m_pSelected->GetType() == CTemplNode::kFolder)
        return m_pSelected;
    return m_pRoot.get();
}

void CTreeTemplDlg::InsertAndSelect(CTemplNode* node)
{
    // The node is inserted with refresh on and made editable like every item; when it got an item,
    // that item is selected.
    node->InsertIntoTree(m_treeControl, true);
    MakeItemsEditable();
    if (node->GetTreeItem() != kNoTreeItem)
        m_treeControl.SelectItem(node->GetTreeItem());
    m_bModified = true;
    UpdateData(false);
}

void CTreeTemplDlg::OnNewSite()
{
    // The keyboard context menu can reach this with nothing selected, so the selection is checked
    // here as well as by the buttons.
    if (!m_pRoot || !m_pSelected)
        return;
    auto* site = static_cast<CTemplNode*>(CObjNode::AddChildNode(NewNodeParent(), "NewSite"));
    site->SetType(CTemplNode::kSite);
    site->SetProp(CTemplNode::kPropHostName, site->GetName());
    {
        // The form fills the new site from what it shows.
        CMsgSend added(MSG_FTP_SITE_ADDED, static_cast<CObj*>(site));
    }
    // The added message has already gone out, so the site holds the form's values before its
    // selection fills the form from it.
    InsertAndSelect(site);
}

void CTreeTemplDlg::OnNewFolder()
{
    if (!m_pRoot || !m_pSelected)
        return;
    auto* folder = static_cast<CTemplNode*>(CObjNode::AddChildNode(NewNodeParent(), "NewFolder"));
    folder->SetType(CTemplNode::kFolder);
    InsertAndSelect(folder);
}

void CTreeTemplDlg::OnDelete()
{
    // The question comes before any check, so it is asked even when nothing or the root is
    // selected.
    if (ConfirmBox("Are you sure you want to delete item?", "Delete") != quillon::kIdYes)
        return;
    if (!m_pSelected) {
        InfoBox(quillon::BoxOwner(this), "Select folder first");
        return;
    }
    if (m_pSelected == m_pRoot.get())
        return;
    CTemplNode* doomed = m_pSelected;
    CMFCObjNode::DeleteFromTree(m_treeControl, doomed);
    // Whatever the tree chose while the item went is selected now; never the deleted node.
    QTreeWidgetItem* current = m_pTree->currentItem();
    // Only an item that is both current and selected becomes the choice; otherwise nothing is
    // chosen and UpdateData turns every command button off.
    m_pSelected = current && current->isSelected() ? NodeOf(current) : nullptr;
    m_bModified = true;
    UpdateData(false);
}

void CTreeTemplDlg::CommitLabelEdit()
{
    UpdateData(true);
    QLineEdit* editor = m_pDelegate->GetEditor();
    // Enter with no open editor, as when accept runs outside an edit, changes nothing.
    if (!m_pSelected || !editor)
        return;
    const std::string name = editor->text().toStdString();
    m_pSelected->SetName(name);
    m_pSelected->SetProp(CTemplNode::kPropHostName, name);
    m_pSelected->InsertIntoTree(m_treeControl, true);
    m_bModified = true;
    {
        CMsgSend relabelled(MSG_FTP_TEMPLATE_RELABELLED, static_cast<CObj*>(m_pSelected));
    }
    m_pDelegate->CloseEditor();
}

void CTreeTemplDlg::accept()
{
    CommitLabelEdit();
}

void CTreeTemplDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at;
    // From the keyboard the menu opens 5 pixels inside the panel's top-left corner, even with
    // nothing selected; a mouse menu needs a selection and a click inside the tree.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        at = mapToGlobal(QPoint(5, 5));
    } else {
        const QRect tree(m_pTree->mapToGlobal(QPoint(0, 0)), m_pTree->size());
        if (!m_pSelected || !tree.contains(event->globalPos()))
            return;
        at = event->globalPos();
    }
    QMenu menu(this);
    menu.addAction("New Site")->setData(kNewSiteCommand);
    menu.addAction("New Folder")->setData(kNewFolderCommand);
    menu.addAction("Delete")->setData(kDeleteCommand);
    if (QAction* chosen = menu.exec(at))
        RunCommand(chosen->data().toInt());
}

void CTreeTemplDlg::OnGuiMsg(CMsg* msg)
{
    if (!isVisible())
        return;
    if (msg->GetId() == MSG_FTP_FIELD_EDITED && m_pSelected && m_pSelected->GetType() == CTemplNode::kSite) {
        // Argument A holds the property number and B its new text; a host-name edit also renames
        // the node, and the item is redrawn with its label.
        const int property = msg->GetA().GetInt();
        const std::string text = msg->GetB().GetText();
        m_pSelected->SetProp(property, text);
        if (property == CTemplNode::kPropHostName)
            m_pSelected->SetName(text);
        m_pSelected->InsertIntoTree(m_treeControl, true);
        m_bModified = true;
    }
    UpdateData(false);
}
