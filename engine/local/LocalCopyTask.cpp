#include "engine/local/LocalCopyTask.h"

#include <utility>

CLocalCopyTask::CLocalCopyTask(size_t index, uint64_t bytes, std::string sourcePath, std::string name,
    std::string targetPath, std::shared_ptr<const quillon::CUniqueFd> targetFolder, int stagingFd)
    : CTask(index, bytes, targetPath.substr(0, targetPath.size() - name.size())),
      m_sourcePath(std::move(sourcePath)), m_name(std::move(name)), m_targetPath(std::move(targetPath)),
      m_targetFolder(std::move(targetFolder)), m_stagingFd(stagingFd)
{
}

bool CLocalCopyTask::Run(const std::atomic<bool>& cancel)
{
    m_copy.SetCancelFlag(&cancel);
    m_copy.Prepare(m_sourcePath, m_name, m_targetPath, m_targetFolder ? m_targetFolder->Get() : -1, m_stagingFd);
    return !m_copy.RanShort();
}

bool CLocalCopyTask::Close()
{
    m_copy.Discard();
    m_targetFolder.reset();
    return true;
}
