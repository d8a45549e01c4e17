#pragma once
// Job files as the schedule command leaves them: a job tree written by the model layer, whose
// source node carries the schedule, and the Schedule row that names the file and the source.

#include "tests/engine/job/JobTrees.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

// The chain's source "Reports" (a folder, plain copy with sub-folders) with the destinations "Usb"
// and "Spare", the second disabled.
struct BackupJob : SourceChain {
    CZemNode* usb = AddNode(source, "Usb", CObjNode::kDestination);
    CZemNode* spare = AddNode(source, "Spare", CObjNode::kDestination);

    BackupJob(const std::string& sourceFolder, const std::string& usbFolder,
        const std::string& spareFolder)
    {
        source->GetPoint() = MakePoint(CTansPoint::kFolder, sourceFolder, "Reports");
        CTansform& transform = source->GetTransform();
        transform.SetDefaults();
        transform.SetType(CTansform::kSimpleCopy);
        usb->GetPoint() = MakePoint(CTansPoint::kFolder, usbFolder, "Usb");
        spare->GetPoint() = MakePoint(CTansPoint::kFolder, spareFolder, "Spare");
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

// The job written to the file the schedule row then names, as the schedule command leaves them.
inline void WriteScheduledJob(BackupJob& job, CDBScheduleObj& row, const std::string& file)
{
    row.m_strTargetFile = file;
    row.m_strTargetGUID = job.source->GetGuid();
    job.source->SetSchedule(row);
    job.Save(file);
}

// A file of the bytes, its folders made first.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
