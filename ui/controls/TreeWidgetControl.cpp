/*
 * Adapts a QTreeWidget to the tree-control interface, naming items by numeric handles instead of
 * pointers. Every item InsertItem makes is a CRegisteredItem, which enters a registry under the
 * next id of its counter and erases itself in its destructor. The adapter and all its items share
 * that registry through a shared_ptr, so an item destroyed after the adapter can still leave it.
 * GetItem reaches an item only through the registry, so a handle whose item is gone finds nothing.
 * Image indices and the check mark live in data roles of column 0, and ApplyImages turns the
 * indices into an icon from the adapter's image list.
 */
#include "ui/controls/TreeWidgetControl.h"

#include "ui/controls/ListHelpers.h"

#include <cstdint>
#include <unordered_map>

namespace quillon {

// Maps each live id to its item; next starts at 1 and only grows, so no id is reused.
struct CTreeWidgetControl::Registry {
    std::unordered_map<uintptr_t, QTreeWidgetItem*> items;
    uintptr_t next = 1;
};

namespace {

// An item that leaves the registry when it is destroyed, however that happens.
class CRegisteredItem : public QTreeWidgetItem {
public:
    // Takes the next id and registers itself under it; the item's own share of the registry keeps
    // it alive for the destructor.
    CRegisteredItem(std::shared_ptr<CTreeWidgetControl::Registry> registry)
        : m_pRegistry(std::move(registry)), m_nId(m_pRegistry->next++)
    {
        m_pRegistry->items.emplace(m_nId, this);
    }
    // Runs on every way an item dies, including a parent deleting its children, so the registry
    // never keeps a freed item.
    ~CRegisteredItem() override { m_pRegistry->items.erase(m_nId); }
    CRegisteredItem(const CRegisteredItem&) = delete;
    CRegisteredItem& operator=(const CRegisteredItem&) = delete;

    uintptr_t GetId() const { return m_nId; }
    // Lets GetHandle tell items of this adapter from items of another one.
    const CTreeWidgetControl::Registry* GetRegistry() const { return m_pRegistry.get(); }

private:
    std::shared_ptr<CTreeWidgetControl::Registry> m_pRegistry;
    uintptr_t m_nId;
};

// The handle carries the id itself, not the item's address; GetItem casts it back to look it up.
TreeItemHandle HandleOfId(uintptr_t id)
{
    return reinterpret_cast<TreeItemHandle>(id);
}

} // namespace

CTreeWidgetControl::CTreeWidgetControl(QTreeWidget* tree, bool checkBoxes)
    : m_pTree(tree), m_bCheckBoxes(checkBoxes), m_pRegistry(std::make_shared<Registry>())
{
}

CTreeWidgetControl::~CTreeWidgetControl() = default;

void CTreeWidgetControl::SetImageList(std::vector<QIcon> images)
{
    m_images = std::move(images);
}

// Null for kNoTreeItem, for a tree widget already destroyed (the QPointer reads null), and for an
// id with no entry, which is what a handle of a destroyed item has.
QTreeWidgetItem* CTreeWidgetControl::GetItem(TreeItemHandle handle) const
{
    if (handle == kNoTreeItem || !m_pTree)
        return nullptr;
    const auto found = m_pRegistry->items.find(reinterpret_cast<uintptr_t>(handle));
    return found == m_pRegistry->items.end() ? nullptr : found->second;
}

TreeItemHandle CTreeWidgetControl::GetHandle(const QTreeWidgetItem* item) const
{
    // The cast rejects items not made by InsertItem; the registry comparison rejects items another
    // adapter made.
    const auto* registered = dynamic_cast<const CRegisteredItem*>(item);
    if (!registered || registered->GetRegistry() != m_pRegistry.get())
        return kNoTreeItem;
    return HandleOfId(registered->GetId());
}

CMFCObjNode* CTreeWidgetControl::GetNode(const QTreeWidgetItem* item)
{
    // Reads the pointer InsertItem stored with SetItemDataPointer.
    return static_cast<CMFCObjNode*>(GetItemDataPointer(item));
}

TreeItemHandle CTreeWidgetControl::InsertItem(TreeItemHandle parent, const std::string& text,
    int image, int selectedImage, CMFCObjNode* node)
{
    if (!m_pTree)
        return kNoTreeItem;
    QTreeWidgetItem* parentItem = nullptr;
    if (parent != kNoTreeItem) {
        parentItem = GetItem(parent);
        // An item under a parent that is gone would land at the top level.
        if (!parentItem)
            return kNoTreeItem;
    }
    // The item is fully set up before it joins the tree.
    auto* item = new CRegisteredItem(m_pRegistry);
    item->setText(0, QString::fromStdString(text));
    SetItemDataPointer(item, node);
    // Stored even when check boxes are shown, so GetCheck has a value without them.
    item->setData(0, kCheckRole, false);
    if (m_bCheckBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    ApplyImages(item, image, selectedImage);
    if (parentItem)
        parentItem->addChild(item);
    else
        m_pTree->addTopLevelItem(item);
    return HandleOfId(item->GetId());
}

bool CTreeWidgetControl::SetItemText(TreeItemHandle handle, const std::string& text)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    item->setText(0, QString::fromStdString(text));
    return true;
}

bool CTreeWidgetControl::SetItemImage(TreeItemHandle handle, int image, int selectedImage)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    ApplyImages(item, image, selectedImage);
    return true;
}

void CTreeWidgetControl::ApplyImages(QTreeWidgetItem* item, int image, int selectedImage) const
{
    // The raw indices are kept even when they name no image.
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    const auto inList = [this](int index) {
        return index >= 0 && static_cast<size_t>(index) < m_images.size();
    };
    if (!inList(image)) {
        item->setIcon(0, QIcon());
        return;
    }
    // The view draws a selected item with the icon's Selected pixmaps.
    QIcon icon;
    // The tree's icon size, or 16 x 16 when the tree is gone or its size is invalid.
    const QSize size = m_pTree ? m_pTree->iconSize() : QSize(16, 16);
    const QSize wanted = size.isValid() ? size : QSize(16, 16);
    // Example: image 2, selectedImage -1, three images: both pixmaps come from image 2; image 5
    // gives no icon at all.
    icon.addPixmap(m_images[static_cast<size_t>(image)].pixmap(wanted), QIcon::Normal);
    const int shown = inList(selectedImage) ? selectedImage : image;
    icon.addPixmap(m_images[static_cast<size_t>(shown)].pixmap(wanted), QIcon::Selected);
    item->setIcon(0, icon);
}

bool CTreeWidgetControl::SetCheck(TreeItemHandle handle, bool checked)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    // The role is written in both modes, so switching how GetCheck reads never finds it stale.
    item->setData(0, kCheckRole, checked);
    if (m_bCheckBoxes)
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool CTreeWidgetControl::GetCheck(TreeItemHandle handle) const
{
    const QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    // The user may have ticked the box since it was last set.
    if (m_bCheckBoxes)
        return item->checkState(0) == Qt::Checked;
    return item->data(0, kCheckRole).toBool();
}

bool CTreeWidgetControl::SelectItem(TreeItemHandle handle)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    // GetItem gives null when the tree is gone, so m_pTree is live here.
    m_pTree->setCurrentItem(item);
    item->setSelected(true);
    return true;
}

bool CTreeWidgetControl::Expand(TreeItemHandle handle)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    item->setExpanded(true);
    return true;
}

bool CTreeWidgetControl::DeleteItem(TreeItemHandle handle)
{
    QTreeWidgetItem* item = GetItem(handle);
    if (!item)
        return false;
    // Its children and their registrations go with it.
    delete item;
    return true;
}

} // namespace quillon
