#pragma once
// The copy of one listed local file to its local target, prepared ahead of the run by a worker of
// the destination end's CPutAhead and committed by the run's thread when it puts the file.

#include "engine/run/PutAhead.h"
#include "platform/PreparedCopy.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class CLocalCopyTask : public CPutAhead::CTask {
public:
    // The paths are system paths, name the source's own name; stagingFd (owned by the end, open
    // while the task lives) the folder where a new file's version is made.
    CLocalCopyTask(size_t index, uint64_t bytes, std::string sourcePath, std::string name, std::string targetPath,
        int stagingFd);

    // FALSE when the copy could not be prepared for want of descriptors or disk room.
    bool Run(const std::atomic<bool>& cancel) override;

    const std::string& GetSourcePath() const { return m_sourcePath; }
    const std::string& GetTargetPath() const { return m_targetPath; }
    quillon::CPreparedCopy& GetCopy() { return m_copy; }

private:
    std::string m_sourcePath;
    std::string m_name;
    std::string m_targetPath;
    int m_stagingFd;
    quillon::CPreparedCopy m_copy;
};
