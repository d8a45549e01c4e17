#pragma once
// What the tree nodes need of a tree control: the model inserts, renames, decorates, selects,
// expands and deletes items through this interface and never sees the toolkit behind it.

#include <string>

class CMFCObjNode;

// An item of a tree control; null is no item. The control decides what it points at.
struct TreeItemTag;
using TreeItemHandle = TreeItemTag*;
constexpr TreeItemHandle kNoTreeItem = nullptr;

class ITreeControl {
public:
    virtual ~ITreeControl() = default;

    // Inserts an item after the last child of parent (at the top level when parent is none),
    // with the node as its item data. An image of 0 leaves the control's default images; else
    // selectedImage is the image shown while the item is selected. Returns the new item, none on
    // failure.
    virtual TreeItemHandle InsertItem(TreeItemHandle parent, const std::string& text, int image,
        int selectedImage, CMFCObjNode* node) = 0;
    virtual bool SetItemText(TreeItemHandle item, const std::string& text) = 0;
    virtual bool SetItemImage(TreeItemHandle item, int image, int selectedImage) = 0;
    // Ticks or clears the item's check box.
    virtual bool SetCheck(TreeItemHandle item, bool checked) = 0;
    // TRUE when the item's check box is ticked.
    virtual bool GetCheck(TreeItemHandle item) const = 0;
    // TRUE when the control shows check boxes.
    virtual bool HasCheckBoxes() const = 0;
    // Makes the item the selected one (and the caret).
    virtual bool SelectItem(TreeItemHandle item) = 0;
    virtual bool Expand(TreeItemHandle item) = 0;
    // Deletes the item with all its sub-items.
    virtual bool DeleteItem(TreeItemHandle item) = 0;
};
