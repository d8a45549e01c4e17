#pragma once
// The node of a job tree: solution > project > job ("Task") > source > destination. Every node
// carries a point and a transform on its NODE element; a source node's point is where the files
// come from and its transform what happens to them, a destination node's point is where they go
// (its check mark disables it). A source node also holds the schedule row of its job, which lives
// in the database under the node's GUID. A CZemNode holder reads solution and job files into
// CZemNode trees: each node makes its children of its own class.

#include "database/tables/DBScheduleObj.h"
#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "model/tree/MFCObjNode.h"

#include <cstdint>
#include <string>
#include <vector>

class CZemItem;
class CZemItems;

class CZemNode : public CMFCObjNode {
public:
    enum { kUnknown = 0 };
    // Bit of the modified word: the check mark changed.
    enum : uint32_t { kModifiedCheck = 2 };

    // A point, a transform and a schedule row in their reset states.
    CZemNode();
    // The same, named and of the given kind; the GUID stays empty until someone gives one.
    CZemNode(const std::string& name, int32_t kind);
    ~CZemNode() override;

    // "Unknown", "Solution", "Project", "Task", "Source", "Destination"; empty for other kinds.
    static std::string KindToName(int32_t kind);
    std::string GetKindName() const { return KindToName(m_nType); }
    // A child only one level down: Solution > Project > Task > Source > Destination.
    bool CanHaveChild(int32_t childKind) const;

    // The CObjNode and CMFCObjNode operations this class changes.
    // Defaults of the point and of the transform; the node's own fields stay.
    void SetDefaults() override;
    // The node copy, then the point and the transform; never the schedule row.
    void CopyFrom(const CObj& other) override;
    // The node pairs, then the point's and the transform's.
    void WriteAttributes(std::string& out) const override;
    // Node keys first ("state" also sets the images), then the point's, then the transform's.
    bool ReadAttribute(const std::string& key, const std::string& value) override;
    CObjNode* CreateChild() const override;
    // Reads as every node does, then reports the archive passwords of the nodes read that
    // cannot be opened, naming their jobs (never a value).
    CObjNode* ParseChildren(CStringTokenizer& tokenizer) override;
    // The node image (children included), then one text: the point's and the transform's mark-up.
    bool Store(CNodeArchive& archive) const override;
    bool Load(CNodeArchive& archive) override;
    // For the node and every descendant shown in the control: the check mark from the disabled
    // bit, and the images recomputed and applied.
    void ApplyCheckState(ITreeControl& tree) override;

    // Writes the item back into this node and its ancestors, from this node's kind upwards.
    void UpdateFromItem(const CZemItem& item);
    // Adds the item below this node, creating the levels it lacks; the first node created (with
    // new GUIDs for it and its subtree), or null when nothing was added (at a destination).
    CZemNode* AddItem(const CZemItem& item);
    // The node of the item's id in this node's whole tree, or null.
    CZemNode* FindItemNode(const CZemItem& item);
    // This node when it is a source, else its nearest source ancestor, else null.
    CZemNode* GetSourceNode();
    const CZemNode* GetSourceNode() const;
    // This node when it is a source, else the first source depth first below it, else null.
    CZemNode* FindFirstSource();
    std::string GetPointLocation() const { return m_point.GetLocation(); }
    CDBScheduleObj GetSchedule() const { return m_schedule; }
    // Takes a copy of the row, with this node's GUID as its target.
    void SetSchedule(const CDBScheduleObj& schedule);
    // Disables a destination; clears the mark on every other kind.
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return (m_nState & kStateChecked) != 0; }
    bool IsModifiedTree() const;
    void ClearModifiedTree();
    // The user clicked the item's check box: inverts its mark and disables (or enables) a
    // destination; marks the node modified and refreshes its images.
    void ToggleCheck(TreeItemHandle item, ITreeControl& tree);
    // Image kind x 2, plus 1 for a disabled destination; the selected image follows the image.
    void UpdateImageIndexes();

    // Appends the transfer operations of this node's subtree, depth first.
    void CollectItems(CZemItems& items, const std::string& zipFolder) const;
    // The operations of this source node: a copy per enabled destination, or with compression
    // one archive step, a copy of the archive per enabled destination and its deletion.
    void CollectSourceItems(CZemItems& items, const std::string& zipFolder) const;
    // The operations of this destination alone, disabled or not.
    void CollectDestinationItems(CZemItems& items, const std::string& zipFolder) const;

    // One text per node of the subtree whose archive password cannot be opened, naming its job
    // and source.
    void CollectPasswordProblems(std::vector<std::string>& problems) const;

    CTansPoint& GetPoint() { return m_point; }
    const CTansPoint& GetPoint() const { return m_point; }
    CTansform& GetTransform() { return m_transform; }
    const CTansform& GetTransform() const { return m_transform; }

private:
    CTansPoint m_point;
    CTansform m_transform;
    CDBScheduleObj m_schedule;
};

// The job-tree node with that GUID in root's subtree, or null.
CZemNode* FindTreeNodeByGuid(CObjNode* root, const std::string& guid);
// Appends an item for every complete destination below a source in node's subtree, in tree order;
// with skipDisabled a disabled destination gives none.
void CollectCompleteItems(CZemNode& node, CZemItems& items, bool skipDisabled);

// Appends child to parent's children and makes parent its parent; returns child.
CZemNode* AttachChildNode(CZemNode* parent, CZemNode* child);
