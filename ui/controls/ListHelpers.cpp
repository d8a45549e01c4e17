/*
 * Stores a row's pointer in the first column under kItemDataRole as a quintptr, and builds the
 * by-data list functions on ListCtrlFindItemByData, which scans top-level rows in order; each of
 * the others changes nothing and reports failure when that search gives -1.
 */
#include "ui/controls/ListHelpers.h"


namespace quillon {

void SetItemDataPointer(QTreeWidgetItem* item, const void* data)
{
    if (item)
        item->setData(0, kItemDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

void* GetItemDataPointer(const QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    // A row never given a pointer holds an invalid variant there, which converts to 0 and so to
    // null.
    return reinterpret_cast<void*>(item->data(0, kItemDataRole).value<quintptr>());
}

} // namespace quillon

int ListCtrlFindItemByData(const QTreeWidget* list, const void* data)
{
    // A null pointer is never searched for, so rows without data cannot match.
    if (!list || !data)
        return -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (quillon::GetItemDataPointer(list->topLevelItem(i)) == data)
            return i;
    return -1;
}

bool ListCtrlDeleteItemByData(QTreeWidget* list, const void* data)
{
    const int index = ListCtrlFindItemByData(list, data);
    if (index < 0)
        return false;
    // takeTopLevelItem hands the item over, so it is deleted here.
    delete list->takeTopLevelItem(index);
    return true;
}

int ListCtrlSelectItemByData(QTreeWidget* list, const void* data)
{
    const int index = ListCtrlFindItemByData(list, data);
    if (index < 0)
        return -1;
    const QModelIndex row = list->model()->index(index, 0);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // In a single-selection list Clear drops the previous row first; otherwise the row joins the
    // selection.
    if (list->selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::Clear;
    list->selectionModel()->select(row, flags);
    return index;
}

bool ListCtrlSetItemTextByData(QTreeWidget* list, const void* data, const std::string& text)
{
    const int index = ListCtrlFindItemByData(list, data);
    if (index < 0)
        return false;
    list->topLevelItem(index)->setText(0, QString::fromStdString(text));
    return true;
}

void ListBoxUpdateHorizontalExtent(QListWidget* list)
{
    if (!list)
        return;
    // The view measures its widest row by itself; the layout runs now, so the horizontal scroll
    // bar is right before the next paint.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->doItemsLayout();
}
