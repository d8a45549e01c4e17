/*
 * Writes one entry into an archive shared with its source: Open starts the entry with a header
 * built from the source file, Write feeds blocks into it, Close finishes it, and Discard gives up
 * the whole archive when an entry is left open. The entry never yields data. Add drives the base
 * block copy from a source file into this object and reports archive failures. The entry-open flag
 * keeps Close and Discard from acting on an entry that was never started or is already finished.
 */
#include "engine/zip/LocalZipFile.h"

#include "engine/run/TransferReporting.h"
#include "engine/zip/ZipArchive.h"
#include "engine/zip/ZipException.h"
#include "model/core/ByteBuffer.h"
#include "platform/system/Clock.h"
#include "platform/files/FileInfo.h"

#include <sys/stat.h>

namespace {

// A regular file (links are followed when files are read) with the permission bits of the file
// where it can be asked; otherwise, as for a file on an FTP site, read-only or not.
uint32_t EntryMode(const CFtpPath& location)
{
    std::string systemPath;
    uint32_t bits = 0;
    if (!ToSystemPath(location.GetPath(), systemPath) || !quillon::QueryPermissionBits(systemPath, bits))
        bits = (location.GetFileInfo().attributes & quillon::kAttrReadOnly) ? 0444 : 0644;
    return S_IFREG | bits;
}

} // namespace

CLocalZipFile::CLocalZipFile(const CFtpPath& location, const std::string& entryName, CZipArchive* archive)
    : CDataFile(location), m_pArchive(archive), m_strEntryName(entryName)
{
}

CLocalZipFile::~CLocalZipFile()
{
    // Discard rather than Close: it never raises, and an entry cut short cannot be finished.
    Discard();
}

void CLocalZipFile::Destroy()
{
    delete this;
}

bool CLocalZipFile::IsOpen() const
{
    return !IsClosed();
}

bool CLocalZipFile::IsClosed() const
{
    return !m_pArchive || m_pArchive->IsClosed();
}

bool CLocalZipFile::CheckSource()
{
    return false;
}

bool CLocalZipFile::CheckDestination()
{
    return IsOpen();
}

bool CLocalZipFile::Open(int)
{
    if (!m_pArchive)
        return false;
    try {
        // Finishes an entry this object left open before a new header is started.
        Close();
        CZipFileHeader header;
        header.SetFileName(m_strEntryName);
        header.SetTime(quillon::Now());
        header.SetSystemAttr(EntryMode(m_location));
        // The listed size lets the packer leave 64-bit size fields out of a small entry's local
        // header.
        header.SetExpectedSize(GetSize());
        m_pArchive->OpenNewFile(header);
        m_bEntryOpen = true;
        return true;
    } catch (const std::exception& error) {
        ReportTransferException(error, this);
        return false;
    }
}

bool CLocalZipFile::Read(CByteBuffer& block)
{
    block.SetUsed(0);
    return m_pArchive != nullptr;
}

bool CLocalZipFile::Write(const CByteBuffer& block)
{
    if (!m_pArchive)
        return false;
    // A CZipException raised here passes up to the handler in Add.
    m_pArchive->WriteNewFile(block.GetData(), block.GetUsed());
    return true;
}

bool CLocalZipFile::Close()
{
    if (!m_pArchive || !m_bEntryOpen)
        return true;
    // Cleared before the call, so a raise from the archive leaves no entry marked open for
    // Discard.
    m_bEntryOpen = false;
    m_pArchive->CloseNewFile();
    return true;
}

void CLocalZipFile::Discard()
{
    if (!m_bEntryOpen)
        return;
    m_bEntryOpen = false;
    if (m_pArchive)
        m_pArchive->Abandon();
}

std::string CLocalZipFile::GetName() const
{
    if (IsClosed())
        return m_strEntryName;
    return m_strEntryName + " ==> " + m_pArchive->GetPath();
}

std::string CLocalZipFile::GetLocationText() const
{
    return m_pArchive ? m_pArchive->GetPath() : std::string();
}

bool CLocalZipFile::AddFileLogged(CDataFile* source)
{
    return Add(source, true);
}

bool CLocalZipFile::AddFile(CDataFile* source)
{
    return Add(source, false);
}

bool CLocalZipFile::Add(CDataFile* source, bool withLogLines)
{
    if (!source || !m_pArchive)
        return false;
    try {
        // Always the block copy: a local file's own copy would copy it beside the archive.
        return source->CDataFile::CopyTo(this, withLogLines);
    } catch (const CZipException& error) {
        ReportTransferException(error, this);
        return false;
    }
}
