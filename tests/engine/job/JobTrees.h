/*
 * Builds CZemNode trees for the tests and owns each one through NodePtr, whose deleter frees a
 * whole tree with DeleteTree. MakePoint and MakeFtpPoint return points by value, and AddNode
 * creates a node and attaches it under a parent. SourceChain's members are set up in declaration
 * order, so each AddNode finds its parent already made. SampleJob adds three folder destinations
 * and regenerates the GUIDs last.
 */
#pragma once
// Small job trees for the job-model tests, built the way the programs build them.

#include "engine/job/ZemNode.h"

#include <memory>
#include <string>

struct NodeDeleter {
    void operator()(CObjNode* node) const
    {
        // An empty NodePtr, or one already reset, frees nothing.
        if (node)
            node->DeleteTree();
    }
};
using NodePtr = std::unique_ptr<CObjNode, NodeDeleter>;

inline CTansPoint MakePoint(int type, const std::string& url, const std::string& name = "")
{
    CTansPoint point;
    point.SetType(type);
    point.SetPath(url);
    point.SetName(name);
    return point;
}

inline CTansPoint MakeFtpPoint(const std::string& host, const std::string& remote,
    const std::string& login = "", const std::string& password = "")
{
    CTansPoint point;
    point.SetType(CTansPoint::kFtpSite);
    point.GetLogin().SetHostAddress(host);
    point.GetLogin().SetRemotePath(CFtpPath(remote));
    point.SetLoginName(login);
    point.SetPassword(password);
    return point;
}

// Returns the new child; only the root sits in a NodePtr, so added nodes go with their tree.
inline CZemNode* AddNode(CZemNode* parent, const std::string& name, int32_t kind)
{
    return AttachChildNode(parent, new CZemNode(name, kind));
}

// Solution "Backups" > Project "Office" > Task "Nightly" > Source "Reports", for the destinations
// a test adds.
struct SourceChain {
    NodePtr root{new CZemNode("Backups", CObjNode::kSolution)};
    // NodePtr holds a CObjNode, and the solution is the same object seen as a CZemNode.
    CZemNode* solution = static_cast<CZemNode*>(root.get());
    CZemNode* project = AddNode(solution, "Office", CObjNode::kProject);
    CZemNode* job = AddNode(project, "Nightly", CObjNode::kJob);
    CZemNode* source = AddNode(job, "Reports", CObjNode::kSource);
};

// The chain with the destinations "D1", "D2", "D3" (local folders).
struct SampleJob : SourceChain {
    CZemNode* d1 = AddNode(source, "D1", CObjNode::kDestination);
    CZemNode* d2 = AddNode(source, "D2", CObjNode::kDestination);
    CZemNode* d3 = AddNode(source, "D3", CObjNode::kDestination);

    SampleJob()
    {
        source->GetPoint() = MakePoint(CTansPoint::kFolder, "C:/Data/Reports/", "point name");
        d1->GetPoint() = MakePoint(CTansPoint::kFolder, "D:/One/");
        d2->GetPoint() = MakePoint(CTansPoint::kFolder, "E:/Two/");
        d3->GetPoint() = MakePoint(CTansPoint::kFolder, "F:/Three/");
        // GUIDs are made once every node exists, so each node gets its own.
        root->RegenerateGuids(true);
    }
};
