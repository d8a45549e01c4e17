/*
 * Builds a job tree in memory, with Solution over Project over Job over Source over Destination,
 * and saves it to a file. The source is set up as a plain copy of a folder including sub-folders,
 * and the destination as either a local folder or a folder on an FTP site. The root owns every
 * node and frees the whole tree on every return path.
 */
#include "BenchJob.h"

#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "engine/job/ZemNode.h"

#include <memory>

namespace {

struct TreeDeleter {
    // Frees the whole tree from its root, not only the root node, when the unique_ptr leaves
    // scope, including through an exception.
    void operator()(CObjNode* node) const { node->DeleteTree(); }
};

CZemNode* AddNode(CZemNode* parent, const std::string& name, int32_t kind)
{
    return AttachChildNode(parent, new CZemNode(name, kind));
}

} // namespace

std::string WriteBenchJob(const BenchJob& job, const std::string& path, const CDBScheduleObj* schedule,
    std::string& error)
{
    std::unique_ptr<CZemNode, TreeDeleter> root(new CZemNode("Bench", CObjNode::kSolution));
    CZemNode* project = AddNode(root.get(), "Bench", CObjNode::kProject);
    CZemNode* task = AddNode(project, "Backup", CObjNode::kJob);
    CZemNode* source = AddNode(task, "Data", CObjNode::kSource);
    CZemNode* destination = AddNode(source, "Copy", CObjNode::kDestination);

    CTansPoint& from = source->GetPoint();
    from.SetType(CTansPoint::kFolder);
    from.SetPath(job.source);
    from.SetName("Data");
    CTansform& transform = source->GetTransform();
    transform.SetDefaults();
    transform.SetType(CTansform::kSimpleCopy);
    transform.GetFilter().SetIncludeSubFolders(1);

    CTansPoint& to = destination->GetPoint();
    to.SetName("Copy");
    if (job.ftpPort) {
        to.SetType(CTansPoint::kFtpSite);
        CFtpLoginInfo& login = to.GetLogin();
        login.SetHostAddress("127.0.0.1");
        login.SetPort(job.ftpPort);
        login.SetRemotePath(CFtpPath(job.destination));
        to.SetLoginName(job.ftpUser);
        to.SetPassword(job.ftpPassword);
    } else {
        to.SetType(CTansPoint::kFolder);
        to.SetPath(job.destination);
    }
    // GUIDs are regenerated before the schedule copy reads the source's GUID, so the schedule
    // targets the same GUID that is saved and returned.
    root->RegenerateGuids(true);
    if (schedule) {
        CDBScheduleObj row = *schedule;
        row.m_strTargetGUID = source->GetGuid();
        source->SetSchedule(row);
    }
    if (!root->SaveToFile(path, &error))
        return std::string();
    return source->GetGuid();
}
