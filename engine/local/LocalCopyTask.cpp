/*
 * Runs one local copy prepared ahead on a worker. Run gives the copy the cancel flag and this task
 * as its watch, prepares it, then drops the source folder. GoOn stores the bytes copied for
 * GetBytesCopied, and Close discards the copy and lets go of the target folder.
 */
#include "engine/local/LocalCopyTask.h"

#include <utility>

CLocalCopyTask::CLocalCopyTask(size_t index, uint64_t bytes, std::string sourcePath, std::string name,
    std::string targetPath, std::shared_ptr<const quillon::CCopyFolder> sourceFolder,
    std::shared_ptr<const quillon::CCopyFolder> targetFolder, const quillon::CCopyFolder& staging)
    : CTask(index, bytes, targetPath.substr(0, targetPath.size() - name.size())),
      m_sourcePath(std::move(sourcePath)), m_name(std::move(name)), m_targetPath(std::move(targetPath)),
      m_sourceFolder(std::move(sourceFolder)), m_targetFolder(std::move(targetFolder)), m_staging(staging)
{
}

bool CLocalCopyTask::Run(const std::atomic<bool>& cancel)
{
    m_copy.SetCancelFlag(&cancel);
    m_copy.SetWatch(this);
    m_copy.Prepare(m_sourcePath, m_name, m_targetPath, m_sourceFolder.get(), m_targetFolder.get(), m_staging);
    // The source is read by now: its folder stays open only for the tasks still to run.
    m_sourceFolder.reset();
    return !m_copy.RanShort();
}

bool CLocalCopyTask::Close()
{
    m_copy.Discard();
    m_targetFolder.reset();
    return true;
}

bool CLocalCopyTask::GoOn(uint64_t copied)
{
    // Relaxed is enough here because the count is only shown as progress.
    m_copied.store(copied, std::memory_order_relaxed);
    return true;
}
