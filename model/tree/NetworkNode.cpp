/*
 * A tree node for a network resource, holding its record and listing its children through the
 * network browser. EnumerateChildren runs at most once per node and builds one child per resource
 * found. Each child is named from the resource's display name and given the display type as both
 * images.
 */
#include "model/tree/NetworkNode.h"

#include <vector>

CNetworkNode::CNetworkNode() = default;

CNetworkNode::CNetworkNode(const std::string& name, int32_t type) : CMFCObjNode(name, type) {}

void CNetworkNode::Reset()
{
    CMFCObjNode::Reset();
    m_info.Clear();
    m_bEnumerated = false;
}

void CNetworkNode::CopyFrom(const CObj& other)
{
    CMFCObjNode::CopyFrom(other);
    // Only the four texts and the enumerated flag come over. SetTexts keeps this node's own scope,
    // type, display type and usage.
    if (const auto* node = dynamic_cast<const CNetworkNode*>(&other)) {
        m_bEnumerated = node->m_bEnumerated;
        const CNetResourceInfo& info = node->m_info;
        m_info.SetTexts(info.GetLocalName(), info.GetRemoteName(), info.GetComment(),
            info.GetProvider());
    }
}

CObjNode* CNetworkNode::CreateChild() const
{
    return new CNetworkNode();
}

bool CNetworkNode::SetNetResource(const quillon::NetResource* resource)
{
    if (!resource)
        return false;
    m_info.Assign(*resource);
    return true;
}

bool CNetworkNode::EnumerateChildren()
{
    // Returns false both when the listing was already tried and when it fails.
    if (m_bEnumerated)
        return false;
    // Marked first: a listing that fails is not tried again on this node.
    m_bEnumerated = true;
    // A node without a parent passes null as the start of the listing.
    const quillon::NetResource* start = m_pParent ? &m_info.GetRecord() : nullptr;
    std::vector<quillon::NetResource> resources;
    if (!quillon::NetworkBrowser().Enumerate(start, resources))
        return false;
    for (const quillon::NetResource& resource : resources) {
        auto* child = new CNetworkNode();
        child->SetNetResource(&resource);
        child->SetName(child->m_info.GetDisplayName());
        child->SetParent(this);
        m_children.AddTail(child);
        // The display type is used as both the normal and the selected image index.
        const auto image = static_cast<int32_t>(resource.displayType);
        child->SetImages(image, image);
    }
    return true;
}
