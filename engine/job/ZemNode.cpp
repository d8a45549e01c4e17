/*
 * Implements the job-tree node: its point and transform ride after the node's own pairs and
 * archive image, and parsing new children also reports unreadable archive passwords and ends
 * folder paths. A destination's disabled state is the kStateChecked bit, which feeds the check box
 * and the image index. Items pass both ways: CollectCompleteItems and CZemItem read the tree,
 * UpdateFromItem and AddItem write an item back. CollectItems expands sources and destinations
 * into compress, transfer and delete-archive steps on a working copy of the source's transform.
 */
#include "engine/job/ZemNode.h"

#include "engine/job/OperationExpansion.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "model/app/SystemUtils.h"

#include <memory>
#include <utility>

CZemNode::CZemNode() = default;

CZemNode::CZemNode(const std::string& name, int32_t kind) : CMFCObjNode(name, kind) {}

CZemNode::~CZemNode() = default;

std::string CZemNode::KindToName(int32_t kind)
{
    switch (kind) {
    case kUnknown: return "Unknown";
    case kSolution: return "Solution";
    case kProject: return "Project";
    // The job kind is shown to users as "Task".
    case kJob: return "Task";
    case kSource: return "Source";
    case kDestination: return "Destination";
    default: return std::string();
    }
}

bool CZemNode::CanHaveChild(int32_t childKind) const
{
    // Relies on the kinds being consecutive: a project accepts only kProject + 1, a destination
    // nothing, unknown nothing.
    return m_nType >= kSolution && m_nType < kDestination && childKind == m_nType + 1;
}

void CZemNode::SetDefaults()
{
    // Name, GUID, state and schedule are untouched.
    m_point.SetDefaults();
    m_transform.SetDefaults();
}

void CZemNode::CopyFrom(const CObj& other)
{
    CMFCObjNode::CopyFrom(other);
    const auto* node = dynamic_cast<const CZemNode*>(&other);
    // From a node of another class only the node fields are copied.
    if (!node || node == this)
        return;
    m_point.CopyFrom(node->m_point);
    m_transform.CopyFrom(node->m_transform);
}

void CZemNode::WriteAttributes(std::string& out) const
{
    CMFCObjNode::WriteAttributes(out);
    m_point.WriteAttributes(out);
    m_transform.WriteAttributes(out);
}

bool CZemNode::ReadAttribute(const std::string& key, const std::string& value)
{
    if (CMFCObjNode::ReadAttribute(key, value)) {
        // The image depends on the checked bit inside state, so reading state recomputes it.
        if (key == "state")
            UpdateImageIndexes();
        return true;
    }
    if (m_point.ReadAttribute(key, value))
        return true;
    // Keys neither the node nor the point claims go to the transform, which passes any it does not
    // own to its filter.
    return m_transform.ReadAttribute(key, value);
}

CObjNode* CZemNode::CreateChild() const
{
    return new CZemNode();
}

CObjNode* CZemNode::ParseChildren(CStringTokenizer& tokenizer)
{
    // Counting first lets the loop below visit only the children this parse added, so earlier ones
    // are not reported again.
    const size_t before = m_children.GetCount();
    CObjNode* result = CMFCObjNode::ParseChildren(tokenizer);
    std::vector<std::string> problems;
    size_t index = 0;
    for (CObjNode* child : m_children)
        if (index++ >= before)
            if (auto* node = dynamic_cast<CZemNode*>(child)) {
                node->CollectPasswordProblems(problems);
                // Files written before folders were closed on entry may hold one without.
                node->ForEach(
                    [](CObjNode* each, void*) {
                        auto* read = dynamic_cast<CZemNode*>(each);
                        if (read && (read->m_nType == kSource || read->m_nType == kDestination))
                            read->m_point.EndFolderPath(read->m_nType == kDestination);
                    },
                    nullptr);
            }
    // All problems go into one message, one per line, rather than one box per node.
    if (!problems.empty()) {
        std::string text;
        for (const std::string& problem : problems)
            text += (text.empty() ? "" : "\n") + problem;
        ErrorBox(text);
    }
    return result;
}

void CZemNode::CollectPasswordProblems(std::vector<std::string>& problems) const
{
    if (m_transform.IsZipPasswordUnreadable()) {
        const CObjNode* job = this;
        // Without a job ancestor the node's own name stands in as the job name.
        while (job && job->GetType() != kJob)
            job = job->GetParent();
        // For example "Job 'Backup', Source 'From': " followed by the transform's error text.
        problems.push_back("Job '" + (job ? job->GetName() : m_strName) + "', " + GetKindName()
            + " '" + m_strName + "': " + m_transform.GetZipPasswordError());
    }
    for (const CObjNode* child : m_children)
        if (const auto* node = dynamic_cast<const CZemNode*>(child))
            node->CollectPasswordProblems(problems);
}

bool CZemNode::Store(CNodeArchive& archive) const
{
    // The node image goes first so Load reads the same order back.
    if (!CMFCObjNode::Store(archive))
        return false;
    std::string markup;
    m_point.ToMarkup(markup);
    m_transform.ToMarkup(markup);
    return archive.WriteString(markup);
}

bool CZemNode::Load(CNodeArchive& archive)
{
    if (!CMFCObjNode::Load(archive))
        return false;
    std::string markup;
    // A missing text fails the load; what the two FromMarkup calls return is not checked.
    if (!archive.ReadString(markup))
        return false;
    m_point.FromMarkup(markup);
    m_transform.FromMarkup(markup);
    return true;
}

void CZemNode::UpdateImageIndexes()
{
    const bool disabled = m_nType == kDestination && IsDisabled();
    // Kind k gives image 2k, and 2k + 1 for a disabled destination.
    m_nImage = m_nType * 2 + (disabled ? 1 : 0);
    m_nSelectedImage = -1;
}

void CZemNode::ApplyCheckState(ITreeControl& tree)
{
    // Nodes not shown in the control skip their own update, but their children are still visited.
    if (m_hItem != kNoTreeItem) {
        tree.SetCheck(m_hItem, IsDisabled());
        UpdateImageIndexes();
        UpdateItemImages(tree, false);
    }
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CMFCObjNode*>(child))
            node->ApplyCheckState(tree);
}

void CZemNode::ToggleCheck(TreeItemHandle item, ITreeControl& tree)
{
    const bool wasChecked = tree.GetCheck(item);
    tree.SetCheck(item, !wasChecked);
    // Only a destination keeps the checked bit; on any other kind the box flips while the bit is
    // cleared.
    if (!wasChecked && m_nType == kDestination)
        m_nState |= kStateChecked;
    else
        m_nState &= ~kStateChecked;
    // This bit makes IsModifiedTree see the change until ClearModifiedTree.
    m_nModified |= kModifiedCheck;
    UpdateImageIndexes();
    UpdateItemImages(tree, false);
}

void CZemNode::SetDisabled(bool disabled)
{
    if (disabled && m_nType == kDestination)
        m_nState |= kStateChecked;
    else
        m_nState &= ~kStateChecked;
}

namespace {

bool AnyModified(const CObjNode& node)
{
    // Any nonzero modified word anywhere below counts.
    if (node.GetModified() != 0)
        return true;
    for (const CObjNode* child : node.GetChildren())
        if (child && AnyModified(*child))
            return true;
    return false;
}

} // namespace

bool CZemNode::IsModifiedTree() const
{
    return AnyModified(*this);
}

void CZemNode::ClearModifiedTree()
{
    ForEach([](CObjNode* node, void*) { node->SetModified(0); }, nullptr);
}

void CZemNode::SetSchedule(const CDBScheduleObj& schedule)
{
    m_schedule.CopyFrom(schedule);
    // A node whose GUID is still empty gives the row an empty target.
    m_schedule.m_strTargetGUID = m_strGuid;
}

CZemNode* CZemNode::GetSourceNode()
{
    // The non-const form reuses the const search and drops the const.
    return const_cast<CZemNode*>(std::as_const(*this).GetSourceNode());
}

const CZemNode* CZemNode::GetSourceNode() const
{
    // The search starts at this node itself.
    for (const CObjNode* node = this; node; node = node->GetParent())
        if (node->GetType() == kSource)
            return dynamic_cast<const CZemNode*>(node);
    return nullptr;
}

CZemNode* CZemNode::FindFirstSource()
{
    // Preorder: the first child's subtree is searched fully before the next child.
    if (m_nType == kSource)
        return this;
    for (CObjNode* child : m_children)
        if (auto* node = dynamic_cast<CZemNode*>(child))
            if (CZemNode* found = node->FindFirstSource())
                return found;
    return nullptr;
}

void CZemNode::UpdateFromItem(const CZemItem& item)
{
    CObjNode* node = this;
    // The mirror of CZemItem::SetFromNode: point names become node names, and a job start writes
    // only the job, project and solution names.
    if (node->GetType() == kDestination) {
        m_strName = item.GetToPoint().GetName();
        m_point.CopyFrom(item.GetToPoint());
        SetDisabled(item.IsDisabled());
        node = GetSourceNode();
        if (!node)
            return;
    }
    if (node->GetType() == kSource) {
        if (auto* source = dynamic_cast<CZemNode*>(node)) {
            source->m_strName = item.GetFromPoint().GetName();
            source->m_point.CopyFrom(item.GetFromPoint());
            source->m_transform.CopyFrom(item.GetTransform());
        }
        node = node->FindAncestorOfType(kJob);
        if (!node)
            return;
    }
    if (node->GetType() == kJob) {
        node->SetName(item.GetJobName());
        node = node->FindAncestorOfType(kProject);
        if (!node)
            return;
    }
    if (node->GetType() == kProject) {
        node->SetName(item.GetProjectName());
        node = node->FindAncestorOfType(kSolution);
        if (!node)
            return;
    }
    if (node->GetType() == kSolution)
        node->SetName(item.GetSolutionName());
}

CZemNode* CZemNode::FindItemNode(const CZemItem& item)
{
    return FindTreeNodeByGuid(GetRoot(), item.GetId());
}

namespace {

// A new node of the kind below at, named by the wanted name made unique in at's subtree.
CZemNode* AddLevel(CZemNode* at, std::string name, const std::string& fallback)
{
    // Only sources and destinations pass a fallback ("From", "To"); an empty project or job name
    // stays empty.
    if (name.empty())
        name = fallback;
    CObjNode::MakeUniqueName(at, name);
    // The new node is one kind below at.
    return AttachChildNode(at, new CZemNode(name, at->GetType() + 1));
}

} // namespace

CZemNode* CZemNode::AddItem(const CZemItem& item)
{
    CZemNode* first = nullptr;
    CZemNode* at = this;
    auto created = [&first, &at](CZemNode* node) {
        if (!first)
            first = node;
        at = node;
    };
    // Each test sees at as moved by the one before, so at a solution one call makes project, job,
    // source and destination; at a destination nothing is made.
    if (at->GetType() == kSolution)
        created(AddLevel(at, item.GetProjectName(), std::string()));
    if (at->GetType() == kProject)
        created(AddLevel(at, item.GetJobName(), std::string()));
    if (at->GetType() == kJob) {
        CZemNode* source = AddLevel(at, item.GetFromPoint().GetName(), "From");
        source->m_point.CopyFrom(item.GetFromPoint());
        source->m_transform.CopyFrom(item.GetTransform());
        created(source);
    }
    if (at->GetType() == kSource) {
        // A source made just above has no GUID yet, so its row's target stays empty.
        at->SetSchedule(item.GetSchedule());
        CZemNode* destination = AddLevel(at, item.GetToPoint().GetName(), "To");
        destination->m_point.CopyFrom(item.GetToPoint());
        destination->SetDisabled(item.IsDisabled());
        created(destination);
    }
    if (!first)
        return nullptr;
    // The created nodes get fresh GUIDs; the item's id is not reused.
    first->RegenerateGuids(true);
    return first;
}

void CZemNode::CollectItems(CZemItems& items, const std::string& zipFolder) const
{
    // A destination gives its steps whether disabled or not, and a source handles its own
    // destinations, so they are not visited twice.
    if (m_nType == kDestination) {
        CollectDestinationItems(items, zipFolder);
        return;
    }
    if (m_nType == kSource) {
        CollectSourceItems(items, zipFolder);
        return;
    }
    for (const CObjNode* child : m_children)
        if (const auto* node = dynamic_cast<const CZemNode*>(child))
            node->CollectItems(items, zipFolder);
}

void CZemNode::CollectSourceItems(CZemItems& items, const std::string& zipFolder) const
{
    if (m_nType != kSource)
        return;
    // The archive steps write into this working copy; the node's transform stays as it is.
    CTansform work(m_transform);
    bool anyEnabled = false;
    for (const CObjNode* child : m_children) {
        const auto* destination = dynamic_cast<const CZemNode*>(child);
        // The scan stops at the first child that is not a destination.
        if (!destination || destination->GetType() != kDestination)
            break;
        if (destination->IsDisabled())
            continue;
        // The compress step is added once, with the first enabled destination's point.
        // Destinations A enabled, B disabled, C enabled give compress, transfer A, transfer C,
        // delete archive.
        if (!anyEnabled)
            AddCompressStep(m_point, items, work, destination->m_point, zipFolder);
        anyEnabled = true;
        AddTransferStep(work, items, m_point, destination->m_point);
    }
    // With every destination disabled the source gives no steps at all.
    if (anyEnabled)
        AddDeleteArchiveStep(items, m_point, work);
}

void CZemNode::CollectDestinationItems(CZemItems& items, const std::string& zipFolder) const
{
    const CZemNode* source = GetSourceNode();
    if (!source)
        return;
    CTansform work(source->m_transform);
    // No disabled check here: this destination is expanded alone.
    AddCompressStep(source->m_point, items, work, m_point, zipFolder);
    AddTransferStep(work, items, source->m_point, m_point);
    AddDeleteArchiveStep(items, source->m_point, work);
}

CZemNode* FindTreeNodeByGuid(CObjNode* root, const std::string& guid)
{
    return dynamic_cast<CZemNode*>(CObjNode::FindNodeByGuid(root, guid));
}

void CollectCompleteItems(CZemNode& node, CZemItems& items, bool skipDisabled)
{
    node.ForEach(
        [&items, skipDisabled](CObjNode* each, void*) {
            auto* destination = dynamic_cast<CZemNode*>(each);
            // Skips anything that is not a destination, a disabled one when asked, and one with no
            // source ancestor.
            if (!destination || destination->GetType() != CObjNode::kDestination ||
                (skipDisabled && destination->IsDisabled()) ||
                !destination->FindAncestorOfType(CObjNode::kSource))
                return;
            // An incomplete item is freed by the unique_ptr; a kept one passes to the list.
            auto item = std::make_unique<CZemItem>(*destination);
            if (!item->IsIncomplete())
                items.AddTail(item.release());
        },
        nullptr);
}

CZemNode* AttachChildNode(CZemNode* parent, CZemNode* child)
{
    // With a null parent the child is returned unattached.
    if (!parent || !child)
        return child;
    child->SetParent(parent);
    parent->GetChildren().AddTail(child);
    return child;
}
