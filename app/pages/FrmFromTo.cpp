/*
 * Shows the document's transfer items in a single-selection list, one row per item, and turns row
 * choices into document calls. The constructor registers Delete and Properties, which are enabled
 * only while a row is selected. OnInitDialog builds the list and fills it, and OnChange refills or
 * empties it on the document's change codes. Each row stores its item's address, which GetRowItem
 * hands back only while the document still lists that item. A lock guard keeps OnRowChanged quiet
 * while the list is rebuilt.
 */
#include "app/pages/FrmFromTo.h"

#include "app/doc/AppCommands.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/pages/PageLocks.h"
#include "model/core/TextUtils.h"
#include "ui/commands/CommandIds.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ShownNames.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The header text and starting pixel width of one column.
struct Column {
    const char* header;
    int width;
};

// Listed in column order. The first entry is the profile column, whose fitted width later becomes
// its floor.
constexpr Column kColumns[] = {
    {"Profile", 25},
    {"Source", 255},
    {"Compression", 25},
    {"Exclude", 25},
    {"Destination", 255},
};

} // namespace

CFrmFromTo::CFrmFromTo(QWidget* parent, CZemDoc* document)
    : CFrmRoot(kTemplateId, parent, QString(), document)
{
    setObjectName("CFrmFromTo");
    // Stretch 1 makes the page set give this page its whole area.
    m_nStretch = 1;
    AddCommand(quillon::ID_EDIT_CLEAR, [this] {
        if (m_pDocument)
            m_pDocument->DeleteItem(GetSelectedItem());
    });
    AddCommand(ID_PROPERTIES, [this] {
        if (CZemItem* item = GetSelectedItem(); item && m_pDocument)
            m_pDocument->EditItemProperties(item, this);
    });
    // Shared by both commands: each shows as enabled only while some row is selected.
    auto rowSelected = [this](quillon::CCommandState& state) {
        state.Enable(GetSelectedItem() != nullptr);
    };
    AddCommandUpdate(quillon::ID_EDIT_CLEAR, rowSelected);
    AddCommandUpdate(ID_PROPERTIES, rowSelected);
}

CFrmFromTo::~CFrmFromTo() = default;

bool CFrmFromTo::OnInitDialog()
{
    m_pList = new QTreeWidget(this);
    quillon::SetControlId(m_pList, IDC_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setFrameShape(QFrame::StyledPanel);
    quillon::ShowNamesEscaped(m_pList);
    m_pList->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList headers;
    for (const Column& column : kColumns)
        headers << column.header;
    m_pList->setHeaderLabels(headers);
    m_pList->header()->setSectionsClickable(false);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setMinimumSectionSize(0);
    // A column is never narrower than its header's text: the narrow ones would show "F..." here,
    // where the text is wider than on the desktop their widths were made for.
    QHeaderView* header = m_pList->header();
    // Padding added to each header's text width: both header margins plus 8 pixels.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i) {
        header->setSectionResizeMode(i, QHeaderView::Interactive);
        // Example: a 25-pixel column whose header text measures 60 pixels, with 20 pixels of
        // padding, gets max(25, 80) = 80.
        const int textWidth = header->fontMetrics().horizontalAdvance(kColumns[i].header) + margins;
        m_pList->setColumnWidth(i, std::max(kColumns[i].width, textWidth));
    }
    // This widened first column becomes the floor that FitProfileColumn never goes under.
    m_nProfileWidth = m_pList->columnWidth(0);
    // A wider list (the window maximised, a scroll bar gone) leaves the profile column more room.
    m_pList->viewport()->installEventFilter(this);
    // The page's own menu, not the list's.
    m_pList->setContextMenuPolicy(Qt::NoContextMenu);
    // Both signals lead to OnRowChanged, which skips the row already shown, so a choice that fires
    // both signals shows its item once.
    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { OnRowChanged(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { OnRowChanged(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* row) { OnRowDoubleClicked(row); });
    Layout();
    Fill();
    return true;
}

void CFrmFromTo::Layout()
{
    if (m_pList)
        m_pList->setGeometry(rect());
}

void CFrmFromTo::FitProfileColumn()
{
    if (!m_pList || m_nProfileWidth <= 0)
        return;
    int others = 0;
    for (int i = 1; i < m_pList->columnCount(); ++i)
        others += m_pList->columnWidth(i);
    // Example: a 700-pixel viewport with 560 pixels taken by the other columns leaves 140. Texts
    // needing 90 give max(floor, 90); texts needing 200 are capped at 140. When the others
    // overflow, room goes negative and the floor wins.
    const int room = m_pList->viewport()->width() - others;
    const int needed = static_cast<QAbstractItemView*>(m_pList)->sizeHintForColumn(0);
    const int width = std::max(m_nProfileWidth, std::min(needed, room));
    if (m_pList->columnWidth(0) != width)
        m_pList->setColumnWidth(0, width);
}

bool CFrmFromTo::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the viewport in OnInitDialog; every event still goes on to the
    // base filter below.
    if (m_pList && watched == m_pList->viewport() && event->type() == QEvent::Resize)
        FitProfileColumn();
    return CFrmRoot::eventFilter(watched, event);
}

void CFrmFromTo::resizeEvent(QResizeEvent* event)
{
    CFrmRoot::resizeEvent(event);
    Layout();
}

void CFrmFromTo::Fill()
{
    if (!m_pList)
        return;
    // The lock makes OnRowChanged return early while clear and the new rows fire their selection
    // signals.
    CFrmLockGuard lock(this);
    m_pList->clear();
    // The rows are deleted, so the pointer to the shown row would otherwise dangle.
    m_pShownRow = nullptr;
    if (!m_pDocument)
        return;
    for (CZemItem* item : m_pDocument->GetItems()) {
        if (!item)
            continue;
        const CTansform& transform = item->GetTransform();
        // Profile joins the two point names with "/". Compression shows Y when the compress bit is
        // set. Exclude shows Y when the exclude text is not blank after trimming.
        const QStringList texts = {
            QString::fromStdString(
                item->GetFromPoint().GetName() + "/" + item->GetToPoint().GetName()),
            QString::fromStdString(item->GetFromPoint().GetLocation()),
            (transform.GetType() & CTansform::kCompress) ? "Y" : "",
            TrimCopy(transform.GetFilter().GetExcludeText()).empty() ? "" : "Y",
            QString::fromStdString(item->GetToPoint().GetLocation()),
        };
        auto* row = new QTreeWidgetItem(m_pList, texts);
        // The item's address is kept as a number in column 0's user role; GetRowItem matches it
        // against the document's items.
        row->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(item)));
    }
    // A refilled list has no chosen row.
    m_pList->setCurrentItem(nullptr);
    m_pList->clearSelection();
    // The new texts may need a wider profile column.
    FitProfileColumn();
}

void CFrmFromTo::DeleteRows()
{
    if (!m_pList)
        return;
    // The lock keeps the selection signals from clear out of OnRowChanged.
    CFrmLockGuard lock(this);
    m_pList->clear();
    m_pShownRow = nullptr;
}

void CFrmFromTo::OnChange(QObject*, int code, CObj*)
{
    switch (code) {
    // No particular change: the page is only repainted.
    case kChangeNone:
        update();
        break;
    // A removal or a deletion of contents empties the list without refilling it.
    case kChangeNodeRemoved:
    case kChangeContentsDeleted:
        DeleteRows();
        break;
    // Only a rebuild of the items refills the list; any other code is ignored.
    case kChangeItemsRebuilt:
        Fill();
        break;
    default:
        break;
    }
}

CZemItem* CFrmFromTo::GetRowItem(const QTreeWidgetItem* row) const
{
    if (!row || !m_pDocument)
        return nullptr;
    // The stored address is only compared, never dereferenced, until it is found among the
    // document's current items.
    const auto address = row->data(0, Qt::UserRole).value<quintptr>();
    // The document may have emptied its lists since the fill: only a listed item is handed on.
    for (CZemItem* item : m_pDocument->GetItems())
        if (reinterpret_cast<quintptr>(item) == address)
            return item;
    return nullptr;
}

CZemItem* CFrmFromTo::GetSelectedItem() const
{
    if (!m_pList)
        return nullptr;
    // Returns the first selected row in list order; in single-selection mode there is at most one.
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* row = m_pList->topLevelItem(i); row->isSelected())
            return GetRowItem(row);
    return nullptr;
}

void CFrmFromTo::OnRowChanged()
{
    // A lock count above zero means Fill or DeleteRows is running, and their signals must not show
    // items.
    if (GetLockCount() > 0 || !m_pDocument)
        return;
    const QTreeWidgetItem* row = m_pList->currentItem();
    // Nothing is done without a current row, when the current row is not selected, or when it is
    // already the shown row.
    if (!row || !row->isSelected() || row == m_pShownRow)
        return;
    // m_pShownRow moves only when the row still maps to a listed item.
    if (CZemItem* item = GetRowItem(row)) {
        m_pShownRow = row;
        m_pDocument->ShowItem(item);
    }
}

void CFrmFromTo::OnRowDoubleClicked(QTreeWidgetItem* row)
{
    if (CZemItem* item = GetRowItem(row); item && m_pDocument)
        m_pDocument->EditItemProperties(item, this);
}

QPoint CFrmFromTo::ContextMenuPoint(bool fromKeyboard, const QPoint& globalPos) const
{
    return fromKeyboard ? mapToGlobal(QPoint(5, 5)) : globalPos;
}

void CFrmFromTo::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built on the first request and reused afterwards.
    if (!m_pMenu) {
        m_pMenu = new QMenu(this);
        m_pMenu->setObjectName(QString::number(kMenuId));
        // Each action carries its command id and runs it through the page's own command table.
        for (const auto& [id, text] : {std::pair{quillon::ID_EDIT_CLEAR, "Delete"},
                 std::pair{ID_PROPERTIES, "Properties"}}) {
            QAction* action = m_pMenu->addAction(text);
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        }
    }
    // Before each popup, every action asks its update handler, so Delete and Properties follow the
    // current selection.
    for (QAction* action : m_pMenu->actions()) {
        quillon::CCommandState state(action->data().toInt());
        RunCommandUpdate(action->data().toInt(), state);
        action->setEnabled(state.IsEnabled());
    }
    // popup returns at once; a chosen action runs later through its triggered signal.
    m_pMenu->popup(
        ContextMenuPoint(event->reason() == QContextMenuEvent::Keyboard, event->globalPos()));
    event->accept();
}
