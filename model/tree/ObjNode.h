#pragma once
// The tree node every tree of the system is made of (solutions, jobs, FTP sites, templates, the
// network neighbourhood), with its owning child list, and the NODE mark-up reader and writer of
// whole trees.

#include "model/core/Obj.h"
#include "model/core/StdList.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CObjNode;
class CStringTokenizer;

// The owning list of a node's children. It has no CopyFrom: an element copy would share the
// children of the source nodes and delete them twice; deep copies go through CObjNode::CloneTree.
class CObjNodeList : public CStdList<CObjNode, CObjNode*> {
public:
    CObjNodeList();
    ~CObjNodeList() override;
    CObjNode* CreateElement() override;
};

class CObjNode : public CObj {
public:
    // Node kinds of the job trees.
    enum { kSolution = 1, kProject = 2, kJob = 3, kSource = 4, kDestination = 5 };
    // The child type of a folder not yet listed ("Decoy") in the FTP site trees.
    enum { kDecoyType = 2 };
    // State bits.
    enum : int32_t { kStateMarked = 1, kStateChecked = 2, kStateFolder = 4, kStateHidden = 8 };
    // Bit of the modified set: the tree item's text must be refreshed from the name.
    enum : uint32_t { kModifiedName = 1 };
    // Elements nested deeper than this end the reading of a text, as a malformed text does: the
    // writer, the copy and the destructor all recurse, so a deeper tree could not be used safely.
    static constexpr int kMaxDepth = 1000;

    CObjNode();
    CObjNode(const std::string& name, int32_t type);
    CObjNode(const CObjNode&) = delete;
    CObjNode& operator=(const CObjNode&) = delete;
    // Frees the children; does not unlink the node from its parent (DeleteTree does).
    ~CObjNode() override;

    // The CObj operations, in their order.
    CObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    void WriteOpenTag(std::string& out) const override;
    // Rebuilds the op text from the property map, then the pairs name, value, guid, sibindex,
    // type, modified, state, op.
    void WriteAttributes(std::string& out) const override;
    void WriteChildren(std::string& out) const override;
    void WriteCloseTag(std::string& out) const override;
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    void ParseAttributes(const std::string& attributes) override;

    // New virtual operations.
    virtual CObjNode* CreateChild() const;
    // Unlinks the node from its parent and deletes it with its whole subtree.
    virtual void DeleteTree();
    // Deep copy made of this node's class of children; GUIDs unchanged, no parent.
    virtual CObjNode* CloneTree() const;
    // Reads child elements from the tokenizer into this node; this node when the text was read to
    // its end, null when reading stopped at a "/NODE" of this level or at malformed mark-up.
    virtual CObjNode* ParseChildren(CStringTokenizer& tokenizer);
    virtual CObjNode* Parse(const std::string& markup);
    virtual bool GetIntProp(int id, int& value) const;
    virtual bool GetProp(int id, std::string& value) const;
    virtual bool SetIntProp(int id, int value);
    virtual bool SetProp(int id, const std::string& value);

    std::string GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    std::string GetValue() const { return m_strValue; }
    void SetValue(const std::string& value) { m_strValue = value; }
    std::string GetGuid() const { return m_strGuid; }
    void SetGuid(const std::string& guid) { m_strGuid = guid; }
    int32_t GetType() const { return m_nType; }
    void SetType(int32_t type) { m_nType = type; }
    int32_t GetState() const { return m_nState; }
    void SetState(int32_t state) { m_nState = state; }
    int32_t GetSibIndex() const { return m_nSibIndex; }
    void SetSibIndex(int32_t index) { m_nSibIndex = index; }
    const std::string& GetOp() const { return m_strOp; }
    void SetOp(const std::string& op) { m_strOp = op; }
    const std::string& GetSpareText() const { return m_strSpareText; }
    void SetSpareText(const std::string& text) { m_strSpareText = text; }
    const std::map<std::string, std::string>& GetProperties() const { return m_properties; }
    // Empties the map and fills it from the op text.
    void RebuildPropertiesFromOp();

    CObjNode* GetParent() const { return m_pParent; }
    void SetParent(CObjNode* parent) { m_pParent = parent; }
    CObjNodeList& GetChildren() { return m_children; }
    const CObjNodeList& GetChildren() const { return m_children; }

    // A new child of this node's child class, named, appended at the end.
    CObjNode* AddChild(const std::string& name);
    static CObjNode* AddChildNode(CObjNode* parent, const std::string& name);
    // Removes a direct child (not deleted, parent cleared); null when it is none of ours.
    CObjNode* DetachChild(CObjNode* child);
    void DeleteChildren();
    // Nodes of the subtree, this one included.
    int CountNodes() const;
    CObjNode* GetRoot();
    // The names from the root down to this node, joined with the separator.
    std::string GetPath(const std::string& separator) const;

    // This node or the first node in pre-order whose name equals the text (case-sensitive).
    CObjNode* FindByName(const std::string& name);
    static CObjNode* FindNodeByName(CObjNode* root, const std::string& name);
    CObjNode* FindChildByName(const std::string& name) const;
    // As FindByName on the guid; null for an empty guid.
    CObjNode* FindByGuid(const std::string& guid);
    static CObjNode* FindNodeByGuid(CObjNode* root, const std::string& guid);
    CObjNode* FindAncestorOfType(int32_t type);
    CObjNode* FindDecoyChild() const;
    // Calls the callback for this node and every descendant in pre-order.
    void ForEach(const std::function<void(CObjNode* node, void* context)>& callback,
        void* context);

    // Gives the node a new GUID and returns it.
    std::string CreateGuid();
    // New GUIDs for the node and every descendant; with all FALSE only for empty guids.
    void RegenerateGuids(bool all);
    // Turns name into one no node of the subtree bears: Backup, Backup(1), Backup(2), ...
    // TRUE when the name had to change.
    static bool MakeUniqueName(CObjNode* root, std::string& name);
    // The same against the parent's direct children only.
    static bool MakeUniqueChildName(CObjNode* parent, std::string& name);

    // Writes the node's mark-up to a temporary file beside path and renames it into place, so a
    // failed write keeps the previous file. A failure (of the file, or a value that cannot be
    // written, such as an FTP password that cannot be protected) is shown in an error box and
    // also returned with its text.
    bool SaveToFile(const std::string& path, std::string* error = nullptr) const;
    // Called on a holder node, whose CreateChild makes the top node: the first top node of the
    // file, or null (a file error is shown in an error box).
    CObjNode* LoadTreeFromFile(const std::string& path);
    // Called on a holder node without children: the first top node of the text, or null. Further
    // top nodes are read and discarded.
    CObjNode* LoadTreeFromText(const std::string& text);

protected:
    std::string m_strName;
    std::string m_strValue;
    CObjNode* m_pParent = nullptr;
    CObjNodeList m_children;
    std::string m_strSpareText;
    // The writer rebuilds it from the map, even through a const node.
    mutable std::string m_strOp;
    std::map<std::string, std::string> m_properties;
    int32_t m_nSibIndex = 0;
    int32_t m_nType = 0;
    int32_t m_nState = 0;
    std::string m_strGuid;
};
