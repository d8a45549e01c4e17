#pragma once
// The copy of one listed local file to its local target, prepared ahead of the run by a worker of
// the destination end's CPutAhead and committed by the run's thread when it puts the file.

#include "engine/run/PutAhead.h"
#include "platform/versions/PreparedCopy.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CLocalCopyTask : public CPutAhead::CTask, private quillon::ICopyWatch {
public:
    // The paths are system paths, name the source's own name; sourceFolder the source's folder
    // (none: the source is opened by its path) and targetFolder the target's folder as the end
    // found it below its root (none when it was not there), each shared by the tasks of that
    // folder; staging (owned by the end, open while the task lives) the folder where a new file's
    // version is made when its folder is not there yet.
    CLocalCopyTask(size_t index, uint64_t bytes, std::string sourcePath, std::string name, std::string targetPath,
        std::shared_ptr<const quillon::CCopyFolder> sourceFolder,
        std::shared_ptr<const quillon::CCopyFolder> targetFolder, const quillon::CCopyFolder& staging);

    // FALSE when the copy could not be prepared for want of descriptors or disk room.
    bool Run(const std::atomic<bool>& cancel) override;
    // Closes the copy's descriptors and lets go of the target's folder: all it holds.
    bool Close() override;

    const std::string& GetSourcePath() const { return m_sourcePath; }
    const std::string& GetTargetPath() const { return m_targetPath; }
    quillon::CPreparedCopy& GetCopy() { return m_copy; }
    // The bytes the copy has written so far; asked by the run's thread while the task runs.
    uint64_t GetBytesCopied() const { return m_copied.load(std::memory_order_relaxed); }

private:
    // The worker's copy tells how far it got.
    bool GoOn(uint64_t copied) override;

    std::string m_sourcePath;
    std::string m_name;
    std::string m_targetPath;
    std::shared_ptr<const quillon::CCopyFolder> m_sourceFolder; // given up once the task has run
    std::shared_ptr<const quillon::CCopyFolder> m_targetFolder;
    const quillon::CCopyFolder& m_staging;
    quillon::CPreparedCopy m_copy;
    std::atomic<uint64_t> m_copied{0};
};
