#pragma once
// One file that moves from a source to a destination during a transfer operation: its location
// with its file information, and the operations to check, open, read, write, close and copy it.
// This base copies block by block between any two kinds of data file; the local, ZIP and FTP kinds
// supply the opening, reading and writing.

#include "engine/run/Statistic.h"
#include "model/location/FilePath.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CByteBuffer;
class CMFCObjNode;

// Open modes: read an existing file; create (or replace) and write one. A mode whose lowest bit is
// set is a write mode.
constexpr int kOpenRead = 0;
constexpr int kOpenCreateWrite = 0x1001;
inline bool IsWriteMode(int mode)
{
    return (mode & 1) != 0;
}

// The block the copy reads and writes, allocated once per copy.
constexpr size_t kCopyBlockBytes = 51200;

class CDataFile : public CStatistic {
public:
    CDataFile();
    // A file of a source's file tree: remembers the node and takes its path.
    explicit CDataFile(CMFCObjNode* node);
    explicit CDataFile(const CFtpPath& location);
    // A file listed below the root of a file tree that holds no node for it: its tree is the
    // root's.
    CDataFile(CMFCObjNode* treeRoot, const CFtpPath& location);
    // The number and name (unregistered), the location and the node.
    CDataFile(const CDataFile& other);
    ~CDataFile() override;

    // Closes, then deletes the object.
    void Destroy() override;

    virtual bool IsOpen() const;
    virtual bool IsClosed() const;
    // Checks that the file can be read and takes its current file information.
    virtual bool CheckSource();
    // Makes sure the file can be created where it belongs.
    virtual bool CheckDestination();
    // TRUE for an entry with no content to copy (a FIFO, a socket, a device, a link to a folder):
    // it is skipped, never opened.
    virtual bool IsUnreadableEntry() const;
    virtual bool Open(int mode);
    // Fills the block up to its size and sets its used count (0 at the end of the file). FALSE on
    // a failure, which the file has reported; the copy then fails.
    virtual bool Read(CByteBuffer& block);
    // Writes the block's used bytes.
    virtual bool Write(const CByteBuffer& block);
    // Closes the file. For a file being written, FALSE when what was written could not be kept.
    virtual bool Close();
    // Reports that a write or the close of this file being written failed, while copying from the
    // source.
    virtual void ReportWriteFailure(const CDataFile* source);
    // Ends a write that is not to be kept: a file that can keep its old content keeps it. Here the
    // same as Close.
    virtual void Discard();
    // Copies this file to the destination, block by block, with progress on bar 0 and the stop
    // request heard between blocks. Log lines for the opening of both files when asked.
    virtual bool CopyTo(CDataFile* destination, bool withLogLines);
    // The size from the file information.
    virtual uint64_t GetSize() const;
    // The full path text.
    virtual std::string GetName() const;
    virtual std::string GetLocationText() const;

    // The path of the topmost node of the file's tree (the node's own without a parent); empty
    // without a node.
    const CFtpPath& GetTreeRootPath() const;

    CFtpPath& GetLocation() { return m_location; }
    const CFtpPath& GetLocation() const { return m_location; }
    CMFCObjNode* GetTreeNode() const { return m_pNode; }

protected:
    CFtpPath m_location;
    CMFCObjNode* m_pNode = nullptr; // not owned
};
