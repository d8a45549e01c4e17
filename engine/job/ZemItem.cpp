/*
 * Builds one flat transfer item from a job-tree node and turns it into texts. SetFromNode starts
 * from the defaults, then climbs from the start node's own level (destination, source, job,
 * project, solution) and fills each part when the walk reaches a node of that kind. It stops early
 * when a level has no ancestor of the next kind. Copies take every field, schedule included, while
 * SetDefaults leaves the schedule as it was. Titles and descriptions join the transform's kind
 * text with texts taken from the two points.
 */
#include "engine/job/ZemItem.h"

#include "engine/job/ZemNode.h"
#include "model/core/StringTokenizer.h"
#include "platform/text/StrUtil.h"

namespace {

// How a title names a point: an FTP site by its whole location, anything else by the last name
// of its location.
std::string TitleText(const CTansPoint& point)
{
    const std::string location = point.GetLocation();
    if (point.IsFtp())
        return location;
    // Splitting on both backslash and slash lets local and slash-separated locations both give
    // their final name.
    return CStringTokenizer(location, false).GetLastNonEmptyToken("\\/");
}

// The node itself when it is of that kind, else its nearest ancestor that is.
const CObjNode* AncestorOfKind(const CObjNode* node, int32_t kind)
{
    // A null start, or a chain with no node of that kind, gives null.
    while (node && node->GetType() != kind)
        node = node->GetParent();
    return node;
}

} // namespace

CZemItem::CZemItem()
{
    // The qualified call binds to this class's Reset, without virtual dispatch.
    CZemItem::Reset();
}

CZemItem::CZemItem(const CZemItem& other) : CObj()
{
    // Resetting first means any field CopyFrom leaves alone starts from the reset state.
    CZemItem::Reset();
    CZemItem::CopyFrom(other);
}

CZemItem& CZemItem::operator=(const CZemItem& other)
{
    // Self-assignment is skipped here as well as inside CopyFrom.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CZemItem::CZemItem(const CZemNode& node)
{
    CZemItem::Reset();
    // SetFromNode begins with SetDefaults, so levels the walk never reaches keep their default
    // names and points.
    SetFromNode(node);
}

CZemItem::CZemItem(const CTansPoint& from, const CTansform& transform, const CTansPoint& to)
{
    CZemItem::Reset();
    // The names stay empty and the schedule and id stay reset, unlike SetDefaults.
    m_fromPoint.CopyFrom(from);
    m_transform.CopyFrom(transform);
    m_toPoint.CopyFrom(to);
}

CZemItem::~CZemItem() = default;

CObj* CZemItem::CreateNew() const
{
    return new CZemItem();
}

void CZemItem::Reset()
{
    CObj::Reset();
    m_nFlags = 0;
    m_strSolutionName.clear();
    m_strProjectName.clear();
    m_strJobName.clear();
    m_fromPoint.Reset();
    m_transform.Reset();
    m_toPoint.Reset();
    m_schedule.Reset();
}

void CZemItem::SetDefaults()
{
    m_strSolutionName = "My Solution";
    m_strProjectName = "My Project";
    m_strJobName = "Trans";
    m_nFlags = 0;
    m_fromPoint.SetDefaults();
    m_transform.SetDefaults();
    m_toPoint.SetDefaults();
}

void CZemItem::CopyFrom(const CObj& other)
{
    CObj::CopyFrom(other);
    // Base fields are copied from any CObj; the item's own fields only when other really is a
    // CZemItem.
    const auto* item = dynamic_cast<const CZemItem*>(&other);
    if (!item || item == this)
        return;
    m_nFlags = item->m_nFlags;
    m_strSolutionName = item->m_strSolutionName;
    m_strProjectName = item->m_strProjectName;
    m_strJobName = item->m_strJobName;
    m_fromPoint.CopyFrom(item->m_fromPoint);
    m_transform.CopyFrom(item->m_transform);
    m_toPoint.CopyFrom(item->m_toPoint);
    m_schedule.CopyFrom(item->m_schedule);
}

void CZemItem::SetFromNode(const CZemNode& start)
{
    // SetDefaults leaves the schedule and the id alone, so a walk that starts above a source keeps
    // their earlier values.
    SetDefaults();
    // Walks upwards; each level is taken when the walk reaches a node of that kind.
    const CObjNode* node = &start;
    // Only a destination start sets the id and the disabled flag; the check mark on a destination
    // means disabled.
    if (node->GetType() == CZemNode::kDestination) {
        SetId(start.GetGuid());
        m_toPoint.CopyFrom(start.GetPoint());
        m_toPoint.SetName(start.GetName());
        SetDisabled((start.GetState() & CObjNode::kStateChecked) != 0);
        // A destination with no source ancestor stops the walk after the destination part.
        node = start.GetSourceNode();
        if (!node)
            return;
    }
    if (node->GetType() == CZemNode::kSource) {
        // A failed cast leaves the source fields at their defaults but the walk still goes on to
        // the job.
        if (const auto* source = dynamic_cast<const CZemNode*>(node)) {
            m_schedule.CopyFrom(source->GetSchedule());
            m_fromPoint.CopyFrom(source->GetPoint());
            m_fromPoint.SetName(source->GetName());
            m_transform.CopyFrom(source->GetTransform());
        }
        // AncestorOfKind returns the node itself when it matches, so from a source it climbs;
        // starting at a job fills only the job, project and solution names.
        node = AncestorOfKind(node, CZemNode::kJob);
        if (!node)
            return;
    }
    if (node->GetType() == CZemNode::kJob) {
        m_strJobName = node->GetName();
        node = AncestorOfKind(node, CZemNode::kProject);
        if (!node)
            return;
    }
    if (node->GetType() == CZemNode::kProject) {
        m_strProjectName = node->GetName();
        node = AncestorOfKind(node, CZemNode::kSolution);
        if (!node)
            return;
    }
    if (node->GetType() == CZemNode::kSolution)
        m_strSolutionName = node->GetName();
}

void CZemItem::SetDisabled(bool disabled)
{
    if (disabled)
        m_nFlags |= kDisabled;
    else
        m_nFlags &= ~static_cast<uint32_t>(kDisabled);
}

bool CZemItem::IsIncomplete() const
{
    // A location of only spaces counts as blank.
    return quillon::TrimAscii(m_fromPoint.GetLocation()).empty()
        || quillon::TrimAscii(m_toPoint.GetLocation()).empty();
}

std::string CZemItem::GetTitle() const
{
    // With source location "C:\Data" and destination "D:\Out", a copy gives "Copy: To 'Out' From
    // 'Data'".
    return m_transform.GetKindText() + ": To '" + TitleText(m_toPoint) + "' From '"
        + TitleText(m_fromPoint) + "'";
}

std::string CZemItem::GetDescription() const
{
    return "//  Operation....." + m_transform.GetKindText() + "  //\r\n"
        + "Source:......." + m_fromPoint.GetDescription() + "\r\n"
        + m_transform.GetDescription() + "\r\n"
        + "Destination:.." + m_toPoint.GetDescription() + "\r\n";
}
