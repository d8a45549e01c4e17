#include "engine/local/LocalCopyTask.h"

#include <utility>

CLocalCopyTask::CLocalCopyTask(size_t index, uint64_t bytes, const CFtpPath& target, std::string sourcePath,
    std::string name, std::string targetPath, int stagingFd)
    : CTask(index, bytes, target.GetDriveDir()), m_target(target), m_sourcePath(std::move(sourcePath)),
      m_name(std::move(name)), m_targetPath(std::move(targetPath)), m_stagingFd(stagingFd)
{
}

void CLocalCopyTask::Run()
{
    m_copy.Prepare(m_sourcePath, m_name, m_targetPath, m_stagingFd);
}
