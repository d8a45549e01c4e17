#pragma once
// A node of the network-neighbourhood tree: it carries one network resource and lists the
// resources below it once, on demand, through the installed network browser.

#include "model/tree/MFCObjNode.h"
#include "model/tree/NetResourceInfo.h"

#include <cstdint>
#include <string>

class CNetworkNode : public CMFCObjNode {
public:
    CNetworkNode();
    CNetworkNode(const std::string& name, int32_t type);

    // The CMFCObjNode reset; the resource cleared and the node not yet listed.
    void Reset() override;
    // The CObjNode copy, the listed flag and the resource's four texts (its numbers stay).
    void CopyFrom(const CObj& other) override;
    CObjNode* CreateChild() const override;

    // Takes the resource; FALSE when there is none.
    virtual bool SetNetResource(const quillon::NetResource* resource);

    // Lists the resources below this node (below the whole network for a node without parent)
    // as children named by their display names, with their display type as image. Only the first
    // call lists, whether the listing works or not; it returns TRUE when the listing worked, and
    // every later call returns FALSE and changes nothing.
    bool EnumerateChildren();

    const CNetResourceInfo& GetNetResource() const { return m_info; }
    bool IsEnumerated() const { return m_bEnumerated; }

protected:
    CNetResourceInfo m_info;
    bool m_bEnumerated = false;
};
