#pragma once
// The tree-control interface of the tree nodes over a QTreeWidget. Items keep their node as item
// data and their image indices; images come from an image list the adapter keeps. Every item keeps
// its check mark, also in a tree that draws no check boxes.
//
// A handle names an item by a number that is never given out twice, and is valid exactly while
// its item lives, however the item goes (deleted here, by its parent, or by the widget's clear()):
// a handle kept past its item is refused instead of reaching freed memory.

#include "model/tree/TreeControl.h"

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <memory>
#include <vector>

namespace quillon {

class CTreeWidgetControl : public ITreeControl {
public:
    // Roles of the first column, besides the node (the item data role of the list helpers).
    enum Role { kImageRole = Qt::UserRole + 1, kSelectedImageRole, kCheckRole };

    CTreeWidgetControl(QTreeWidget* tree, bool checkBoxes);
    ~CTreeWidgetControl() override;
    CTreeWidgetControl(const CTreeWidgetControl&) = delete;
    CTreeWidgetControl& operator=(const CTreeWidgetControl&) = delete;

    // The images the indices of InsertItem and SetItemImage name; an index outside the list shows
    // none.
    void SetImageList(std::vector<QIcon> images);

    TreeItemHandle InsertItem(TreeItemHandle parent, const std::string& text, int image,
        int selectedImage, CMFCObjNode* node) override;
    bool SetItemText(TreeItemHandle item, const std::string& text) override;
    bool SetItemImage(TreeItemHandle item, int image, int selectedImage) override;
    bool SetCheck(TreeItemHandle item, bool checked) override;
    bool GetCheck(TreeItemHandle item) const override;
    bool HasCheckBoxes() const override { return m_bCheckBoxes; }
    bool SelectItem(TreeItemHandle item) override;
    bool Expand(TreeItemHandle item) override;
    bool DeleteItem(TreeItemHandle item) override;

    QTreeWidget* GetTree() const { return m_pTree; }
    // The live item of the handle, null for none or a stale handle.
    QTreeWidgetItem* GetItem(TreeItemHandle handle) const;
    // The handle of an item this adapter inserted, kNoTreeItem for any other.
    TreeItemHandle GetHandle(const QTreeWidgetItem* item) const;
    // The node an item was inserted with.
    static CMFCObjNode* GetNode(const QTreeWidgetItem* item);

    struct Registry;

private:
    void ApplyImages(QTreeWidgetItem* item, int image, int selectedImage) const;

    QPointer<QTreeWidget> m_pTree;
    bool m_bCheckBoxes;
    std::vector<QIcon> m_images;
    // Shared with the items, which leave it when they are destroyed.
    std::shared_ptr<Registry> m_pRegistry;
};

} // namespace quillon
