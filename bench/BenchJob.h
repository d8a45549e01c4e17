#pragma once
// The job the scheduled and windowed rows run: one folder source (plain copy, sub-folders
// included) with one destination, a local folder or a folder on an FTP site, written as the
// programs write job files. The bench and its window program write the same job from this
// description.

#include "database/tables/DBScheduleObj.h"

#include <string>

struct BenchJob {
    std::string source;      // a folder, with its trailing slash
    std::string destination; // a local folder, or the remote folder when ftpPort is set; trailing slash
    int ftpPort = 0;         // the FTP site on 127.0.0.1, or 0 for a local destination
    std::string ftpUser;
    std::string ftpPassword;
};

// Writes the job as a solution file (Solution > Project > Job > Source > Destination) at path,
// the source carrying the schedule when one is given. The source node's GUID, or an empty text
// with the cause in error.
std::string WriteBenchJob(const BenchJob& job, const std::string& path, const CDBScheduleObj* schedule,
    std::string& error);
