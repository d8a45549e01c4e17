#pragma once
// Helpers for list controls whose rows carry a pointer as item data (a QTreeWidget in the role of
// a list view: top-level rows, the pointer kept in the first column), and for list boxes
// (QListWidget).

#include <QListWidget>
#include <QTreeWidget>

#include <string>

namespace quillon {

// The role of the first column that holds a row's item data.
constexpr int kItemDataRole = Qt::UserRole;

void SetItemDataPointer(QTreeWidgetItem* item, const void* data);
// The item data of the row; null when it holds none.
void* GetItemDataPointer(const QTreeWidgetItem* item);

} // namespace quillon

// The index of the first row whose item data is the pointer; -1 for none or a null pointer.
int ListCtrlFindItemByData(const QTreeWidget* list, const void* data);
// Deletes that row; TRUE when one was found.
bool ListCtrlDeleteItemByData(QTreeWidget* list, const void* data);
// Selects that row (alone, in a list that takes one selection) and returns its index, or -1.
int ListCtrlSelectItemByData(QTreeWidget* list, const void* data);
// Sets the text of that row's first column; TRUE when one was found.
bool ListCtrlSetItemTextByData(QTreeWidget* list, const void* data, const std::string& text);
// Makes the list box scroll sideways when its widest text does not fit. Nothing happens for a list
// box that is gone (null).
void ListBoxUpdateHorizontalExtent(QListWidget* list);
