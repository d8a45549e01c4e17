/*
 * Builds the Solution Manager on a CProjectDoc. InitDialog scans the folder into an icon list
 * whose rows each carry a pointer to their CProject, and the buttons, the context menu, a double
 * click and the label editor all act on the selected project. Select keeps m_pSelected and its
 * copy in m_chosen in step and refreshes the label and the buttons. List changes made by the code
 * run under CLockDialogGuard, and OnSelectionChanged does nothing while IsLocked holds. RenameStep
 * is the one path every rename takes, and it keeps the row text in line with the file.
 */
#include "app/project/ProjectDlg.h"

#include "app/project/EnterNameDlg.h"
#include "app/project/ProjectIcons.h"
#include "app/project/ProjectLabelDelegate.h"
#include "model/app/SystemUtils.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

using quillon::BoxOwner;

CProjectDlg::CProjectDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CProjectDlg");
    setWindowTitle(tr("Solution Manager"));
    setModal(true);
    // Positions and sizes below are in dialog units of this font, converted to pixels by units.
    quillon::CDialogTemplate units(this, quillon::FaceFont("MS Sans Serif", 8));
    setFixedSize(units.Size(279, 143));

    m_pLabel = units.Place(new QLabel(this), kIdLabel, 7, 7, 205, 9);
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pList = units.Place(new QListWidget(this), kIdList, 7, 19, 205, 117);
    m_pList->setViewMode(QListView::IconMode);
    m_pList->setIconSize(QSize(32, 32));
    // Each cell is at least 76 pixels wide and tall enough for the 32-pixel icon, two base-height
    // text rows for a wrapped label, and 8 pixels of margin.
    m_pList->setGridSize(QSize(std::max(76, units.X(50)), 32 + 2 * units.BaseY() + 8));
    m_pList->setMovement(QListView::Static);
    m_pList->setResizeMode(QListView::Adjust);
    m_pList->setWordWrap(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSortingEnabled(true);
    // Sorting stays enabled, so rows added later are placed in name order as well.
    m_pList->sortItems(Qt::AscendingOrder);
    // The edit key or a click on an already selected row opens the label editor, and the delegate
    // hands the committed text to OnEndLabelEdit.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_pList->setItemDelegate(new CProjectLabelDelegate(
        [this](const QModelIndex& index, const QString& text) {
            OnEndLabelEdit(m_pList->item(index.row()), text);
        },
        m_pList));

    auto button = [&](int id, const QString& text, int y) {
        return units.Place(new QPushButton(text, this), id, 222, y, 50, 14);
    };
    auto* newButton = button(kIdNew, tr("New"), 19);
    m_pRemove = button(kIdRemove, tr("Remove"), 37);
    m_pRename = button(kIdRename, tr("Rename"), 55);
    m_pClone = button(kIdClone, tr("Clone"), 73);
    m_pOpen = button(quillon::kIdOk, tr("Open"), 104);
    auto* close = button(quillon::kIdCancel, tr("Close"), 122);
    // Only Open may be default, so Enter opens the selected project rather than pressing the
    // button that has the focus.
    for (QPushButton* b : {newButton, m_pRemove, m_pRename, m_pClone, close})
        b->setAutoDefault(false);
    m_pOpen->setDefault(true);

    connect(newButton, &QPushButton::clicked, this, &CProjectDlg::OnNew);
    connect(m_pRemove, &QPushButton::clicked, this, &CProjectDlg::OnRemove);
    connect(m_pRename, &QPushButton::clicked, this, &CProjectDlg::OnRename);
    connect(m_pClone, &QPushButton::clicked, this, &CProjectDlg::OnClone);
    connect(m_pOpen, &QPushButton::clicked, this, &CProjectDlg::OnOpen);
    connect(close, &QPushButton::clicked, this, [this] { done(quillon::kIdCancel); });
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &CProjectDlg::OnSelectionChanged);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CProjectDlg::OnDoubleClicked);

    m_pMenu = new QMenu(this);
    // Object names carry the ids, so the menu and its actions can be found by id.
    m_pMenu->setObjectName(QString::number(kIdContextMenu));
    const struct {
        int id;
        QString text;
        void (CProjectDlg::*command)();
    } items[] = {
        {kCmdRename, tr("Rename"), &CProjectDlg::OnRename},
        {kCmdClone, tr("Clone"), &CProjectDlg::OnClone},
        {kCmdRemove, tr("Remove"), &CProjectDlg::OnRemove},
    };
    for (const auto& item : items) {
        QAction* action = m_pMenu->addAction(item.text);
        action->setObjectName(QString::number(item.id));
        connect(action, &QAction::triggered, this, item.command);
    }

    // The icons are made once; each row picks one of them by its index.
    m_images = MakeProjectIcons();
    // m_pSelected is still null here, so every button that needs a selection starts disabled.
    UpdateControls();
}

CProjectDlg::~CProjectDlg()
{
    // The rows point into the list of projects, which goes first.
    CLockDialogGuard lock(this);
    m_pList->clear();
}

void CProjectDlg::InitDialog()
{
    // An empty folder text makes the scan use the Projects folder.
    m_projects.Scan(std::string());
    {
        CLockDialogGuard lock(this);
        m_projects.FillList(*m_pList, m_images);
        m_pList->sortItems(Qt::AscendingOrder);
    }
    // The dialog starts with no selection and the label "Projects:".
    Select(nullptr);
}

int CProjectDlg::DoModal()
{
    InitDialog();
    // Every result of exec other than kIdOk, such as closing the window, becomes kIdCancel.
    return exec() == quillon::kIdOk ? quillon::kIdOk : quillon::kIdCancel;
}

CProject* CProjectDlg::ProjectOf(const QListWidgetItem* item)
{
    // A row holds its entry as a quintptr; the pointer is usable only while that entry is still in
    // m_projects.
    return item ? reinterpret_cast<CProject*>(item->data(CProjectDoc::kProjectRole).value<quintptr>())
                : nullptr;
}

QListWidgetItem* CProjectDlg::FindRow(const CProject* project) const
{
    // A linear search over the rows; a null project returns nullptr without looking at any row.
    for (int row = 0; project && row < m_pList->count(); ++row)
        if (ProjectOf(m_pList->item(row)) == project)
            return m_pList->item(row);
    return nullptr;
}

void CProjectDlg::Select(CProject* project)
{
    // m_chosen is reset first, so a null project leaves it empty.
    m_chosen.Reset();
    m_pSelected = project;
    m_strLabel = tr("Projects:");
    if (project) {
        m_chosen.CopyFrom(*project);
        m_strLabel = quillon::ShownName(project->GetName());
    }
    UpdateControls();
}

void CProjectDlg::UpdateControls()
{
    m_pLabel->setText(m_strLabel);
    const bool selected = m_pSelected != nullptr;
    for (QPushButton* b : {m_pRemove, m_pRename, m_pClone, m_pOpen})
        b->setEnabled(selected);
}

CProject* CProjectDlg::GetSelectedProject()
{
    // The box only informs: nullptr is still returned, and every caller checks for it.
    if (!m_pSelected)
        InfoBox(BoxOwner(this), "Select the project first", "Select the project");
    return m_pSelected;
}

void CProjectDlg::OnSelectionChanged()
{
    // Selection signals raised while the list is being filled or a row deleted are ignored.
    if (IsLocked())
        return;
    const QList<QListWidgetItem*> selected = m_pList->selectedItems();
    Select(selected.isEmpty() ? nullptr : ProjectOf(selected.first()));
}

void CProjectDlg::OnDoubleClicked(QListWidgetItem* item)
{
    if (CProject* project = ProjectOf(item)) {
        // The selection is set directly so that OnRename finds this project in GetSelectedProject.
        m_pSelected = project;
        m_chosen.CopyFrom(*project);
        OnRename();
    }
}

void CProjectDlg::AddRowAndEdit(CProject* project)
{
    // The new entry is already in m_projects, so the count includes it: with 12 entries the row
    // gets image 2.
    const int count = int(m_projects.GetCount());
    auto* item = new QListWidgetItem(QString::fromStdString(project->GetName()));
    const int image = count % 10;
    item->setIcon(m_images[size_t(image)]);
    item->setData(CProjectDoc::kImageIndexRole, image);
    item->setData(CProjectDoc::kProjectRole, QVariant::fromValue(quintptr(project)));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_pList->addItem(item);
    // Focus, current row, scrolling and editItem together put the new row's label editor in front
    // of the user at once.
    m_pList->setFocus();
    m_pList->setCurrentItem(item);
    m_pList->scrollToItem(item);
    m_pList->editItem(item);
}

void CProjectDlg::OnNew()
{
    // CreateProject may change the name to its unique form, such as "NewProject(0)", and copies
    // the new entry into m_chosen.
    std::string name = "NewProject";
    if (CProject* project = m_projects.CreateProject(name, m_chosen))
        AddRowAndEdit(project);
    UpdateControls();
}

void CProjectDlg::OnRemove()
{
    CProject* project = GetSelectedProject();
    if (!project)
        return;
    // EscapeControls keeps control characters in the name out of the question text.
    const std::string text =
        "Are you sure you want to remove the project '" + quillon::EscapeControls(project->GetName()) + "' ?";
    // Only Yes goes on; No and Cancel leave the project untouched.
    if (quillon::Ui().MessageBox(BoxOwner(this), text, "Remove the project", quillon::kBoxYesNoCancel,
            quillon::kIconQuestion) != quillon::kIdYes)
        return;
    QListWidgetItem* item = FindRow(project);
    // The row index is kept so that the row moving into this place can be selected afterwards.
    const int index = item ? m_pList->row(item) : -1;
    // The selection lets go of the entry before it is deleted; a failed removal keeps both.
    Select(nullptr);
    if (!m_projects.RemoveProject(project)) {
        // A failed removal restores the selection of the entry that is still there.
        Select(project);
        return;
    }
    {
        // The row still holds the pointer to the deleted entry, so it is deleted under the lock,
        // where the selection signals this raises are ignored.
        CLockDialogGuard lock(this);
        delete item;
        m_pList->clearSelection();
    }
    // Removing row 2 of 5 selects the former row 3, now at index 2; removing the last row leaves
    // none, because the index is then past the end.
    if (index >= 0 && index < m_pList->count()) {
        m_pList->setCurrentRow(index);
        m_pList->item(index)->setSelected(true);
    }
    UpdateControls();
}

void CProjectDlg::OnRename()
{
    CProject* project = GetSelectedProject();
    if (!project)
        return;
    // The dialog starts with the current name and returns the text untrimmed; RenameStep decides
    // what is done with it.
    CEnterNameDlg dialog(this);
    dialog.SetName(QString::fromStdString(project->GetName()));
    if (dialog.DoModal() == quillon::kIdOk)
        RenameStep(project, dialog.GetName().toStdString());
}

void CProjectDlg::OnClone()
{
    CProject* project = GetSelectedProject();
    if (!project)
        return;
    // The source's own name is always taken, so the clone gets a suffixed name: "Home" gives
    // "Home(0)", or the first free one after it.
    if (CProject* clone = m_projects.CloneProject(*project))
        AddRowAndEdit(clone);
    UpdateControls();
}

void CProjectDlg::OnOpen()
{
    CProject* project = GetSelectedProject();
    if (!project)
        return;
    // Select copies the project into m_chosen, which GetChosenProject returns once the dialog has
    // ended.
    Select(project);
    done(quillon::kIdOk);
}

bool CProjectDlg::RenameStep(CProject* project, const std::string& newName)
{
    // A box shown here takes the focus from an open label editor, which would end the same edit
    // a second time.
    if (!project || m_bInRenameStep)
        return false;
    m_bInRenameStep = true;
    bool renamed = false;
    if (newName == project->GetName()) {
        // The name New or Clone offered, taken as it is: nothing to move.
        renamed = true;
    } else if (m_projects.FindByName(newName)) {
        WarningBox(BoxOwner(this),
            quillon::StrFormat("The name '%s' already exists", quillon::EscapeControls(newName).c_str()),
            "Warning");
    } else if (project->Rename(newName)) {
        if (QListWidgetItem* item = FindRow(project))
            item->setText(QString::fromStdString(newName));
        // Select copies the renamed project into m_chosen again and shows its new name on the
        // label.
        if (project == m_pSelected)
            Select(project);
        renamed = true;
    }
    // The flag is cleared on every path that set it, so a later rename is not refused.
    m_bInRenameStep = false;
    return renamed;
}

bool CProjectDlg::OnEndLabelEdit(QListWidgetItem* item, const QString& text)
{
    // Blanks, and a name that would leave the folder, are refused without a word.
    if (text.trimmed().isEmpty() || !CProject::IsValidName(text.toStdString()))
        return false;
    return RenameStep(ProjectOf(item), text.toStdString());
}

std::optional<QPoint> CProjectDlg::ContextMenuPoint(bool fromKeyboard, const QPoint& globalPos) const
{
    // From the keyboard the menu opens 5 pixels inside the client area's top-left corner, mapped
    // to screen coordinates.
    if (fromKeyboard)
        return mapToGlobal(contentsRect().topLeft() + QPoint(5, 5));
    // The list's geometry is in dialog coordinates, so the screen point is mapped into them before
    // the test.
    if (m_pSelected && m_pList->geometry().contains(mapFromGlobal(globalPos)))
        return globalPos;
    return std::nullopt;
}

void CProjectDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const std::optional<QPoint> at =
        ContextMenuPoint(event->reason() == QContextMenuEvent::Keyboard, event->globalPos());
    if (at)
        m_pMenu->popup(*at);
    // The event is accepted even when no menu opens, so it does not reach the parent.
    event->accept();
}
