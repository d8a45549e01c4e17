#pragma once
// Job files as the schedule command leaves them: a job tree written by the model layer, whose
// source node carries the schedule, and the Schedule row that names the file and the source.

#include "engine/job/ZemNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct JobTreeDeleter {
    void operator()(CObjNode* node) const
    {
        if (node)
            node->DeleteTree();
    }
};
using JobTreePtr = std::unique_ptr<CObjNode, JobTreeDeleter>;

inline CZemNode* AddJobNode(CZemNode* parent, const std::string& name, int32_t kind)
{
    return AttachChildNode(parent, new CZemNode(name, kind));
}

inline CTansPoint LocalPoint(int kind, const std::string& path, const std::string& name)
{
    CTansPoint point;
    point.SetType(kind);
    point.SetPath(path);
    point.SetName(name);
    return point;
}

// Solution "Backups" > Project "Office" > Task "Nightly" > Source "Reports" (a folder, plain copy
// with sub-folders) > Destinations "Usb" and "Spare", the second disabled.
struct BackupJob {
    JobTreePtr root{new CZemNode("Backups", CObjNode::kSolution)};
    CZemNode* solution = static_cast<CZemNode*>(root.get());
    CZemNode* project = AddJobNode(solution, "Office", CObjNode::kProject);
    CZemNode* job = AddJobNode(project, "Nightly", CObjNode::kJob);
    CZemNode* source = AddJobNode(job, "Reports", CObjNode::kSource);
    CZemNode* usb = AddJobNode(source, "Usb", CObjNode::kDestination);
    CZemNode* spare = AddJobNode(source, "Spare", CObjNode::kDestination);

    BackupJob(const std::string& sourceFolder, const std::string& usbFolder,
        const std::string& spareFolder)
    {
        source->GetPoint() = LocalPoint(CTansPoint::kFolder, sourceFolder, "Reports");
        CTansform& transform = source->GetTransform();
        transform.SetDefaults();
        transform.SetType(CTansform::kSimpleCopy);
        usb->GetPoint() = LocalPoint(CTansPoint::kFolder, usbFolder, "Usb");
        spare->GetPoint() = LocalPoint(CTansPoint::kFolder, spareFolder, "Spare");
        spare->SetDisabled(true);
        root->RegenerateGuids(true);
    }

    // The tree written to the path the way the programs write job files.
    void Save(const std::string& path) const
    {
        std::string error;
        ASSERT_TRUE(root->SaveToFile(path, &error)) << error;
    }
};
