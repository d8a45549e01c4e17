#pragma once
// The copy of one listed local file to its local target, prepared ahead of the run by a worker of
// the destination end's CPutAhead and committed by the run's thread when it puts the file.

#include "engine/run/PutAhead.h"
#include "model/location/FilePath.h"
#include "platform/PreparedCopy.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CLocalCopyTask : public CPutAhead::CTask {
public:
    // source and target are system paths, name the source's own name; target the target's
    // location; stagingFd (owned by the end, open while the task lives) the folder where a new
    // file's version is made.
    CLocalCopyTask(size_t index, uint64_t bytes, const CFtpPath& target, std::string sourcePath, std::string name,
        std::string targetPath, int stagingFd);

    void Run() override;

    const CFtpPath& GetTarget() const { return m_target; }
    quillon::CPreparedCopy& GetCopy() { return m_copy; }

private:
    CFtpPath m_target;
    std::string m_sourcePath;
    std::string m_name;
    std::string m_targetPath;
    int m_stagingFd;
    quillon::CPreparedCopy m_copy;
};
