/*
 * Gives the solution tree's tree widget three extra behaviours: a click on an item's icon is
 * reported as a signal, the start of a drag is reported as a signal, and the cursor becomes a
 * pointing hand over a destination node's icon. ItemIconAt is the hit test that both the
 * mouse-move and mouse-release handlers rely on. A drop-target mark is kept as a background colour
 * on one item, separate from the selection. A double-click sets a flag so that the release ending
 * it does not count as an icon click.
 */
#include "app/tree/LeftTreeCtrl.h"

#include "engine/job/ZemNode.h"
#include "ui/controls/ShownNames.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionViewItem>

CLeftTreeCtrl::CLeftTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Long names scroll sideways instead of being cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    quillon::ShowNamesEscaped(this);
    // A double-click opens the properties and leaves the item folded as it was.
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Tracking on both the widget and its viewport makes mouseMoveEvent arrive with no button
    // pressed, which the cursor change depends on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

QTreeWidgetItem* CLeftTreeCtrl::ItemIconAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return nullptr;
    QTreeWidgetItem* item = itemFromIndex(index);
    if (!item || item->icon(0).isNull())
        return nullptr;
    // Builds the same kind of style option the view paints the item with, so the style computes
    // the icon rectangle exactly where the icon is drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.icon = item->icon(0);
    option.decorationSize = iconSize();
    // The shown form of the text is used because the style can place the decoration relative to
    // the text it is given.
    option.text = quillon::ShownName(item->text(0));
    option.features |= QStyleOptionViewItem::HasDisplay;
    const QRect icon = style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
    // A point over the item's text or its indentation gives null even though indexAt found the
    // item.
    return icon.contains(point) ? item : nullptr;
}

void CLeftTreeCtrl::SetDropHilite(QTreeWidgetItem* item)
{
    // The old item's background is cleared before the mark moves. A persistent index follows its
    // row through inserts and removals, and it becomes invalid when the item is deleted, so
    // GetDropHilite then returns null.
    if (QTreeWidgetItem* old = GetDropHilite())
        old->setData(0, Qt::BackgroundRole, QVariant());
    m_dropHilite = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (item)
        item->setData(0, Qt::BackgroundRole, palette().brush(QPalette::Active, QPalette::Highlight).color().lighter(160));
}

QTreeWidgetItem* CLeftTreeCtrl::GetDropHilite() const
{
    return m_dropHilite.isValid() ? itemFromIndex(m_dropHilite) : nullptr;
}

void CLeftTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = ItemIconAt(event->position().toPoint());
    const auto* node =
        item ? dynamic_cast<const CZemNode*>(quillon::CTreeWidgetControl::GetNode(item)) : nullptr;
    if (node && node->GetType() == CObjNode::kDestination)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
    QTreeWidget::mouseMoveEvent(event);
}

void CLeftTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is read and cleared first, so it covers exactly one release, the one that ends a
    // double-click.
    const bool skip = m_bSkipRelease;
    m_bSkipRelease = false;
    QTreeWidgetItem* item = event->button() == Qt::LeftButton && !skip
        ? ItemIconAt(event->position().toPoint())
        : nullptr;
    // The signal goes out only after the base class has handled the release.
    QTreeWidget::mouseReleaseEvent(event);
    if (item)
        emit iconClicked(item);
}

void CLeftTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_bSkipRelease = true;
    QTreeWidget::mouseDoubleClickEvent(event);
}

// No QDrag is started here. The page receives dragStarted with the current item and runs the drag
// itself.
void CLeftTreeCtrl::startDrag(Qt::DropActions)
{
    if (QTreeWidgetItem* item = currentItem())
        emit dragStarted(item);
}
