/*
 * Holds the tree-control side of a tree node: the shown item's handle, the item's two images, and
 * the doc and note texts. Store and Load write and read a node and its subtree depth-first in one
 * fixed field order. ArchiveNodeScope wraps each level in the archive's nesting. The tree methods
 * recurse over children of this class to insert items, refresh texts, images and checks, and
 * select or expand items. AddFolderContents builds child nodes from a folder walk, keeping a stack
 * of parent folders by depth.
 */
#include "model/tree/MFCObjNode.h"

#include "model/location/FileFilter.h"
#include "model/location/FolderWalk.h"
#include "platform/files/FileInfo.h"
#include "platform/text/StrUtil.h"

#include <vector>

namespace {

// The smallest image a node can have: eight integers and seven empty texts. A child count that
// the remaining bytes cannot hold is refused before anything is made for it.
constexpr size_t kMinNodeImageBytes = 8 * 4 + 7 * 1;

// Leaves the archive's node nesting when a Store or Load ends, whichever way.
class ArchiveNodeScope {
public:
    // EnterNode may refuse, for example when nesting is too deep. LeaveNode is then skipped, so
    // enters and leaves always pair up.
    explicit ArchiveNodeScope(CNodeArchive& archive) : m_archive(archive)
    {
        m_bEntered = archive.EnterNode();
    }
    ~ArchiveNodeScope()
    {
        if (m_bEntered)
            m_archive.LeaveNode();
    }
    ArchiveNodeScope(const ArchiveNodeScope&) = delete;
    ArchiveNodeScope& operator=(const ArchiveNodeScope&) = delete;
    bool Entered() const { return m_bEntered; }

private:
    CNodeArchive& m_archive;
    bool m_bEntered = false;
};

// The title of a folder entry: its name without the extension after the last dot. A leading dot
// starts a hidden name, not an extension, so ".config" keeps its name.
std::string FolderTitle(const std::string& name)
{
    // The last dot is used, so "a.b.c" gives "a.b", "notes.txt" gives "notes" and "README" stays
    // unchanged.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

} // namespace

CMFCObjNode::CMFCObjNode()
{
    // The qualified call runs this class's Reset, which first resets the CObjNode fields and then
    // clears the item, images, doc and note.
    CMFCObjNode::Reset();
}

CMFCObjNode::CMFCObjNode(const std::string& name, int32_t type)
{
    CMFCObjNode::Reset();
    m_strName = name;
    m_nType = type;
}

CMFCObjNode::~CMFCObjNode() = default;

void CMFCObjNode::Reset()
{
    CObjNode::Reset();
    m_hItem = kNoTreeItem;
    m_nImage = 0;
    m_nSelectedImage = 0;
    m_strDoc.clear();
    m_strNote.clear();
}

void CMFCObjNode::CopyFrom(const CObj& other)
{
    CObjNode::CopyFrom(other);
}

void CMFCObjNode::WriteAttributes(std::string& out) const
{
    CObjNode::WriteAttributes(out);
    // Values are escaped and wrapped in single quotes, and a trailing space is left after the note
    // pair.
    out += " doc='" + EscapeMarkupValue(m_strDoc) + "' note='" + EscapeMarkupValue(m_strNote)
        + "' ";
}

bool CMFCObjNode::ReadAttribute(const std::string& key, const std::string& value)
{
    // Keys of the base class are tried first. Any key other than doc or note returns false for the
    // caller to handle.
    if (CObjNode::ReadAttribute(key, value))
        return true;
    if (key == "doc")
        m_strDoc = value;
    else if (key == "note")
        m_strNote = value;
    else
        return false;
    return true;
}

CObjNode* CMFCObjNode::CreateChild() const
{
    return new CMFCObjNode();
}

void CMFCObjNode::CopyFromNode(const CObjNode& other)
{
    CObjNode::CopyFrom(other);
    // Another node type supplies only the base fields. The item handle is cleared in every case,
    // because the copy is not shown in the control.
    if (const auto* node = dynamic_cast<const CMFCObjNode*>(&other)) {
        m_nImage = node->m_nImage;
        m_nSelectedImage = node->m_nSelectedImage;
        m_strDoc = node->m_strDoc;
        m_strNote = node->m_strNote;
    }
    m_hItem = kNoTreeItem;
}

bool CMFCObjNode::Store(CNodeArchive& archive) const
{
    ArchiveNodeScope scope(archive);
    if (!scope.Entered())
        return false;
    // The count is written as an int32, so larger counts cannot be represented.
    if (m_children.GetCount() > 0x7FFFFFFFu)
        return archive.Fail("A node has too many children for the archive");
    // Load reads the fields in exactly this order, so both lists must change together. The &&
    // chain stops at the first failed write.
    const bool written = archive.WriteInt(m_nImage) && archive.WriteInt(m_nSelectedImage)
        && archive.WriteString(m_strDoc) && archive.WriteString(m_strNote)
        && archive.WriteString(m_strName) && archive.WriteString(m_strValue)
        && archive.WriteString(m_strSpareText) && archive.WriteInt(m_nSibIndex)
        && archive.WriteInt(m_nType) && archive.WriteInt(m_nState)
        && archive.WriteString(m_strGuid) && archive.WriteUInt(m_nModified)
        && archive.WriteInt(m_nSpare) && archive.WriteString(m_strText)
        && archive.WriteInt(static_cast<int32_t>(m_children.GetCount()));
    if (!written)
        return false;
    // Each child is written recursively inside its own nesting level. A child that is not a
    // CMFCObjNode aborts the store.
    for (const CObjNode* child : m_children) {
        const auto* node = dynamic_cast<const CMFCObjNode*>(child);
        if (!node)
            return archive.Fail("A child node has no archive image");
        if (!node->Store(archive))
            return false;
    }
    return true;
}

bool CMFCObjNode::Load(CNodeArchive& archive)
{
    ArchiveNodeScope scope(archive);
    if (!scope.Entered())
        return false;
    // Values are read into locals, so a header that is cut short leaves this node's fields
    // unchanged.
    int32_t image = 0, selectedImage = 0, sibIndex = 0, type = 0, state = 0, spare = 0, count = 0;
    uint32_t modified = 0;
    std::string doc, note, name, value, spareText, guid, text;
    const bool read = archive.ReadInt(image) && archive.ReadInt(selectedImage)
        && archive.ReadString(doc) && archive.ReadString(note) && archive.ReadString(name)
        && archive.ReadString(value) && archive.ReadString(spareText) && archive.ReadInt(sibIndex)
        && archive.ReadInt(type) && archive.ReadInt(state) && archive.ReadString(guid)
        && archive.ReadUInt(modified) && archive.ReadInt(spare) && archive.ReadString(text)
        && archive.ReadInt(count);
    if (!read)
        return false;
    m_nImage = image;
    m_nSelectedImage = selectedImage;
    m_strDoc = doc;
    m_strNote = note;
    m_strName = name;
    m_strValue = value;
    m_strSpareText = spareText;
    m_nSibIndex = sibIndex;
    m_nType = type;
    m_nState = state;
    m_strGuid = guid;
    m_nModified = modified;
    m_nSpare = spare;
    m_strText = text;
    m_hItem = kNoTreeItem;

    // Each child needs at least 39 bytes, for example 390 remaining bytes allow at most 10
    // children. This stops a corrupt count from allocating nodes before the read fails.
    if (count < 0 || static_cast<size_t>(count) > archive.Remaining() / kMinNodeImageBytes)
        return archive.Fail(quillon::StrFormat(
            "The archive announces %d child nodes, more than its %zu remaining bytes can hold",
            count, archive.Remaining()));
    for (int32_t i = 0; i < count; ++i) {
        // CreateChild is virtual, so subclasses load children of their own type.
        CObjNode* made = CreateChild();
        auto* child = dynamic_cast<CMFCObjNode*>(made);
        if (!child) {
            delete made;
            return archive.Fail("A child node has no archive image");
        }
        // A failed child is deleted. Children already loaded stay attached.
        if (!child->Load(archive)) {
            delete child;
            return false;
        }
        child->SetParent(this);
        m_children.AddTail(child);
    }
    return true;
}

bool CMFCObjNode::Serialize(CNodeArchive& archive)
{
    return archive.IsLoading() ? Load(archive) : Store(archive);
}

void CMFCObjNode::InsertIntoTree(ITreeControl& tree, bool refresh)
{
    // A hidden node's subtree is left out of the control entirely.
    if (m_nState & kStateHidden)
        return;
    if (m_hItem == kNoTreeItem) {
        const auto* parent = dynamic_cast<const CMFCObjNode*>(m_pParent);
        const TreeItemHandle parentItem = parent ? parent->m_hItem : kNoTreeItem;
        // Image 0 gives no images. A negative selected image reuses the image, for example image 5
        // with selected -1 gives 5 and 5.
        const int32_t selected =
            m_nImage == 0 ? 0 : (m_nSelectedImage < 0 ? m_nImage : m_nSelectedImage);
        m_hItem = tree.InsertItem(parentItem, m_strName, m_nImage, selected, this);
        // Children of an item the control refused would land at its top level.
        if (m_hItem == kNoTreeItem)
            return;
    } else if (refresh || (m_nModified & kModifiedName)) {
        // The name bit is cleared once the text has been pushed, so later calls without refresh
        // skip this item.
        m_nModified &= ~static_cast<uint32_t>(kModifiedName);
        tree.SetItemText(m_hItem, m_strName);
    }
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            node->InsertIntoTree(tree, refresh);
    // Runs after the whole subtree is inserted, so every descendant's item exists before checks
    // are set. Descendants are visited again in each nested call.
    ApplyCheckState(tree);
}

void CMFCObjNode::ApplyCheckState(ITreeControl& tree)
{
    if (!tree.HasCheckBoxes())
        return;
    if (m_hItem != kNoTreeItem)
        tree.SetCheck(m_hItem, (m_nState & kStateChecked) != 0);
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            node->ApplyCheckState(tree);
}

void CMFCObjNode::ClearTreeItems()
{
    // Only handles are reset, and the control is not touched.
    m_hItem = kNoTreeItem;
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            node->ClearTreeItems();
}

void CMFCObjNode::DeleteFromTree(ITreeControl& tree, CMFCObjNode* node)
{
    if (!node)
        return;
    // The item is removed while the node still exists, then the node's subtree is deleted.
    if (node->m_hItem != kNoTreeItem)
        tree.DeleteItem(node->m_hItem);
    node->DeleteTree();
}

void CMFCObjNode::SelectInTree(ITreeControl& tree)
{
    if (m_hItem != kNoTreeItem)
        tree.SelectItem(m_hItem);
}

CMFCObjNode* CMFCObjNode::SelectByGuid(CObjNode* root, const std::string& guid, ITreeControl& tree)
{
    // A guid that belongs to a node of another type gives null.
    auto* node = dynamic_cast<CMFCObjNode*>(CObjNode::FindNodeByGuid(root, guid));
    if (node)
        node->SelectInTree(tree);
    return node;
}

CMFCObjNode* CMFCObjNode::SelectFlagged(ITreeControl& tree)
{
    // A marked node that is not shown is passed over, but its children are still searched.
    if (m_hItem != kNoTreeItem && (m_nState & kStateMarked)) {
        tree.SelectItem(m_hItem);
        return this;
    }
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            if (CMFCObjNode* found = node->SelectFlagged(tree))
                return found;
    return nullptr;
}

void CMFCObjNode::ExpandPath(ITreeControl& tree)
{
    std::vector<CMFCObjNode*> path;
    // Collects the node and its ancestors from the bottom up, skipping non-tree nodes. The loop
    // below walks them in reverse, so the root expands first.
    for (CObjNode* node = this; node; node = node->GetParent())
        if (auto* shown = dynamic_cast<CMFCObjNode*>(node))
            path.push_back(shown);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if ((*it)->m_hItem != kNoTreeItem)
            tree.Expand((*it)->m_hItem);
}

void CMFCObjNode::UpdateItemImages(ITreeControl& tree, bool recursive)
{
    if (m_nState & kStateHidden)
        return;
    // Image 0 leaves the item's images unchanged, matching the rule used at insertion.
    if (m_hItem != kNoTreeItem && m_nImage != 0)
        tree.SetItemImage(m_hItem, m_nImage, m_nSelectedImage < 0 ? m_nImage : m_nSelectedImage);
    if (!recursive)
        return;
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            node->UpdateItemImages(tree, true);
}

void CMFCObjNode::SetDocPath(CMFCObjNode* node, const std::string& path)
{
    if (node)
        node->m_strDoc = path;
}

void CMFCObjNode::AddFolderContents(const std::string& path, const CFileFilter* filter)
{
    // The node trees are read, written and freed recursively; a listing no deeper than a mark-up
    // tree may be keeps every later use of the tree safe.
    std::vector<CMFCObjNode*> parents{this};
    // parents[d] is the node of the folder currently open at depth d, and an entry at depth d
    // becomes its child. The walk is capped at the mark-up tree's depth.
    WalkFolderTree(path, filter, CObjNode::kMaxDepth, [&parents](const quillon::FolderEntry& entry, int depth) {
        CMFCObjNode* parent = parents[static_cast<size_t>(depth)];
        CObjNode* child = CObjNode::AddChildNode(parent, entry.isFolder ? FolderTitle(entry.name) : entry.name);
        // The folder bit is set or cleared explicitly, so it matches the entry whatever the new
        // node started with.
        if (entry.isFolder)
            child->SetState(child->GetState() | CObjNode::kStateFolder);
        else
            child->SetState(child->GetState() & ~CObjNode::kStateFolder);
        auto* shown = dynamic_cast<CMFCObjNode*>(child);
        CMFCObjNode::SetDocPath(shown, entry.fullPath);
        child->CreateGuid();
        if (!shown)
            return false;
        shown->GetLocation().SetFromFind(entry);
        if (entry.isFolder) {
            // Drops deeper folders left from an earlier branch, then pushes this folder as the
            // parent for depth+1. For example parents [root,a,b] and folder c at depth 0 become
            // [root,c].
            parents.resize(static_cast<size_t>(depth) + 1);
            parents.push_back(shown);
        }
        return true;
    });
}
