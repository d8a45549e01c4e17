#include "engine/run/DataFile.h"

#include "engine/run/RunEngine.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/run/TransferReporting.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/ProgressMessages.h"
#include "model/core/ByteBuffer.h"
#include "model/log/LogDepth.h"
#include "model/log/LogStatus.h"
#include "model/tree/MFCObjNode.h"
#include "platform/files/FileInfo.h"

#include <algorithm>
#include <climits>

namespace {

// Bar values are ints: a file of 2 GiB or more is counted in larger units, this many bits, so that
// its bar still stands for the whole file.
unsigned BarShift(uint64_t size)
{
    unsigned shift = 0;
    while ((size >> shift) > uint64_t(INT_MAX))
        ++shift;
    return shift;
}

} // namespace

CDataFile::CDataFile() = default;

CDataFile::CDataFile(CMFCObjNode* node) : m_pNode(node)
{
    if (node)
        m_location = node->GetLocation();
}

CDataFile::CDataFile(const CFtpPath& location) : m_location(location) {}

CDataFile::CDataFile(CMFCObjNode* treeRoot, const CFtpPath& location) : m_location(location), m_pNode(treeRoot) {}

CDataFile::CDataFile(const CDataFile& other)
    : CStatistic(other), m_location(other.m_location), m_pNode(other.m_pNode)
{
}

CDataFile::~CDataFile() = default;

void CDataFile::Destroy()
{
    Close();
    delete this;
}

bool CDataFile::IsOpen() const
{
    return false;
}

bool CDataFile::IsClosed() const
{
    return true;
}

bool CDataFile::CheckSource()
{
    return false;
}

bool CDataFile::CheckDestination()
{
    return true;
}

bool CDataFile::IsUnreadableEntry() const
{
    return false;
}

bool CDataFile::Open(int)
{
    return false;
}

bool CDataFile::Read(CByteBuffer&)
{
    return false;
}

bool CDataFile::Write(const CByteBuffer&)
{
    return false;
}

bool CDataFile::Close()
{
    return true;
}

void CDataFile::Discard()
{
    Close();
}

void CDataFile::ReportWriteFailure(const CDataFile* source)
{
    ReportFileError(kErrUnknown, GetTitle(), source, this);
}

uint64_t CDataFile::GetSize() const
{
    return m_location.GetFileInfo().GetSize();
}

std::string CDataFile::GetName() const
{
    return m_location.GetPath();
}

std::string CDataFile::GetLocationText() const
{
    return m_location.GetPath();
}

const CFtpPath& CDataFile::GetTreeRootPath() const
{
    static const CFtpPath none;
    if (!m_pNode)
        return none;
    const CObjNode* top = m_pNode->GetRoot();
    // Every node of a file tree is a tree-control node; a foreign top gives no root.
    const auto* root = dynamic_cast<const CMFCObjNode*>(top);
    return root ? root->GetLocation() : none;
}

bool CDataFile::CopyTo(CDataFile* destination, bool withLogLines)
{
    if (!destination)
        return false;
    // Folders are not copied and nothing is logged for them.
    if (m_location.GetFileInfo().attributes & quillon::kAttrDirectory)
        return true;

    const int depth = GetLogDepth();
    if (withLogLines) {
        ReportStatus(CLogStatus::kStart, "Sys", "Open media", "");
        SetLogDepth(depth + 1);
        LogTransferStatus(kRowStartOp, "Open media", "", "");
        ReportStatus(CLogStatus::kSource, "Sys", "", GetName());
        ReportStatus(CLogStatus::kDestination, "Sys", "", destination->GetName());
    }
    // Each kind reports its own failure to open; whatever did open stays open for its owner.
    if (!Open(kOpenRead) || !destination->Open(kOpenCreateWrite)) {
        SetLogDepth(depth);
        return false;
    }
    if (withLogLines) {
        SetLogDepth(GetLogDepth() - 1);
        ReportStatus(CLogStatus::kDone, "Sys", "Open media", "");
        LogTransferStatus(kRowEndOp, "Open media", "", "");
    }

    const uint64_t size = GetSize();
    const unsigned shift = BarShift(size);
    CMsgProgress{0, PROGRESS_BAR_FILE, PROGRESS_RANGE, static_cast<int>(size >> shift)};
    ShowFileProgress();

    CByteBuffer block;
    block.Allocate(kCopyBlockBytes);
    uint64_t done = 0;
    bool result = true;
    try {
        for (;;) {
            // A failed read is no end of the file: what came so far is not the whole file. The file
            // has reported why.
            if (!Read(block)) {
                result = false;
                break;
            }
            if (block.GetUsed() == 0)
                break;
            // The block just read is not written: a stop keeps the destination as it was.
            if (RunState::StopRequested.load()) {
                ReportRunStopped(this, destination);
                result = false;
                break;
            }
            if (!destination->Write(block)) {
                destination->ReportWriteFailure(this);
                result = false;
                break;
            }
            done += block.GetUsed();
            SetFileProgress(static_cast<int>(std::min(done, size) >> shift), "");
        }
    } catch (...) {
        // A failed read leaves the copy; the half-written destination must not take the place of
        // what was there.
        destination->Discard();
        throw;
    }

    Close();
    if (!result) {
        destination->Discard();
    } else if (!destination->Close()) {
        // What was written could not be kept (the last write reached the disk only now, or the
        // finished file could not take its place): a failed write like any other.
        destination->ReportWriteFailure(this);
        result = false;
    }
    CMsgProgress{0, PROGRESS_BAR_FILE, PROGRESS_HIDE, 0};
    block.Free();
    return result;
}
