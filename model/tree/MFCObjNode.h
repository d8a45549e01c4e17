#pragma once
// The tree node shown in a tree control, base of every tree node class of the system: a CObjNode
// that knows the item that shows it and the item's images, carries the "doc" and "note" texts and
// a location, keeps the control in step with the subtree, travels whole as an archive image, and
// lists a local folder (or a mounted network share) as child nodes.

#include "model/location/FilePath.h"
#include "model/tree/NodeArchive.h"
#include "model/tree/ObjNode.h"
#include "model/tree/TreeControl.h"

#include <cstdint>
#include <string>

class CFileFilter;

class CMFCObjNode : public CObjNode {
public:
    CMFCObjNode();
    CMFCObjNode(const std::string& name, int32_t type);
    ~CMFCObjNode() override;

    // The CObjNode operations this class changes, in their order.
    // Also drops the tree item and clears images, doc and note; value, op, properties and the
    // location stay.
    void Reset() override;
    // The CObjNode copy only: no item, images, doc or note.
    void CopyFrom(const CObj& other) override;
    // The CObjNode pairs, then "doc" and "note".
    void WriteAttributes(std::string& out) const override;
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    CObjNode* CreateChild() const override;

    // New virtual operations.
    // The CObjNode copy, images, doc and note (the last three only from a tree node); no item.
    virtual void CopyFromNode(const CObjNode& other);
    // Writes the node and its whole subtree; FALSE as soon as anything cannot be written.
    virtual bool Store(CNodeArchive& archive) const;
    // Reads the node's fields and appends the children of the image after the existing ones.
    // FALSE with the archive's error when the image is short, foreign or nested too deeply; the
    // node then holds what was read so far and should be discarded.
    virtual bool Load(CNodeArchive& archive);
    // Inserts the node and its subtree into the control (hidden nodes and their subtrees are left
    // out) or, for nodes already shown, refreshes their texts: all of them with refresh, else
    // those whose name changed (modified bit 1).
    virtual void InsertIntoTree(ITreeControl& tree, bool refresh);
    // On a control with check boxes, ticks the items of the node and its descendants from state
    // bit 2.
    virtual void ApplyCheckState(ITreeControl& tree);

    // Load when the archive loads, else Store.
    bool Serialize(CNodeArchive& archive);

    // Forgets the items of the node and its descendants (the control was emptied).
    void ClearTreeItems();
    // Deletes the node's item with its sub-items, then the node with its subtree.
    static void DeleteFromTree(ITreeControl& tree, CMFCObjNode* node);
    void SelectInTree(ITreeControl& tree);
    // The node of that guid below root; its item is selected when it is shown.
    static CMFCObjNode* SelectByGuid(CObjNode* root, const std::string& guid, ITreeControl& tree);
    // The first shown node in pre-order with state bit 1, its item selected; null when none.
    CMFCObjNode* SelectFlagged(ITreeControl& tree);
    // Expands the items of every ancestor, root first, and of the node itself.
    void ExpandPath(ITreeControl& tree);
    // Sets the item images from the node's images (image 0 leaves the item alone); hidden nodes
    // and their subtrees are skipped.
    void UpdateItemImages(ITreeControl& tree, bool recursive);
    // The doc becomes the path as the system names it ("/" separators stay).
    static void SetDocPath(CMFCObjNode* node, const std::string& path);
    // Lists a folder into child nodes, sorted by name, hidden entries included, and walks every
    // sub-folder the filter lets through. Links are listed but never entered. A share path is
    // listed through the folder it is mounted on and its entries keep share paths. A folder that
    // cannot be listed gives no children.
    void AddFolderContents(const std::string& path, const CFileFilter* filter);

    TreeItemHandle GetTreeItem() const { return m_hItem; }
    void SetTreeItem(TreeItemHandle item) { m_hItem = item; }
    int32_t GetImage() const { return m_nImage; }
    int32_t GetSelectedImage() const { return m_nSelectedImage; }
    void SetImages(int32_t image, int32_t selectedImage)
    {
        m_nImage = image;
        m_nSelectedImage = selectedImage;
    }
    const std::string& GetDoc() const { return m_strDoc; }
    void SetDoc(const std::string& doc) { m_strDoc = doc; }
    const std::string& GetNote() const { return m_strNote; }
    void SetNote(const std::string& note) { m_strNote = note; }
    CFtpPath& GetLocation() { return m_location; }
    const CFtpPath& GetLocation() const { return m_location; }

protected:
    TreeItemHandle m_hItem = kNoTreeItem;
    int32_t m_nImage = 0;
    int32_t m_nSelectedImage = 0;
    std::string m_strDoc;
    std::string m_strNote;
    CFtpPath m_location;
};
