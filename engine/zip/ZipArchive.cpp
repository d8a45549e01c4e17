#include "engine/zip/ZipArchive.h"

#include "engine/zip/ZipException.h"
#include "engine/zip/ZipPacker.h"

#include <fcntl.h>
#include <string>

CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive()
{
    Abandon();
}

void CZipArchive::Fail(const std::string& what, const std::string& reason)
{
    Abandon();
    throw CZipException(what + ": " + reason);
}

template <typename Step>
void CZipArchive::Guarded(Step step)
{
    try {
        step();
    } catch (...) {
        Abandon();
        throw;
    }
}

quillon::CZipPacker& CZipArchive::Packer()
{
    if (!m_packer)
        m_packer = std::make_unique<quillon::CZipPacker>(m_file, m_strPath, m_password);
    return *m_packer;
}

void CZipArchive::Create(const std::string& path)
{
    Abandon();
    m_strPath = path;
    m_password.reset();
    m_bEntryOpen = false;
    m_strEntryName.clear();
    std::string reason;
    // The folder is the one the user chose, through links if so; the archive's own name is never
    // followed, and what a killed run left of an earlier version goes.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    m_folder.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.IsOpen())
        quillon::RemoveLeftoverVersions(m_folder.Get(), folder);
    if (!m_file.Open(path, reason, m_folder.Get()))
        throw CZipException("Cannot create the archive " + path + ": " + reason);
    m_bOpen = true;
}

void CZipArchive::SetPassword(const std::string& password)
{
    const std::string what = "Cannot protect the archive " + m_strPath + " with a password";
    if (!m_bOpen)
        throw CZipException(what + ": no archive is open");
    // Entries already handed over are packed without it.
    if (m_packer)
        Fail(what, "entries were written before the password was set");
    if (password.empty())
        Fail(what, "Empty passphrase is unacceptable");
    // A password cut at a NUL by a reader would be another password than the user's.
    if (password.find('\0') != std::string::npos)
        Fail(what, "the password holds a NUL character");
    m_password = password;
}

void CZipArchive::OpenNewFile(const CZipFileHeader& header)
{
    const std::string& name = header.GetFileName();
    const std::string what = "Cannot add " + name + " to the archive " + m_strPath;
    if (!m_bOpen)
        throw CZipException(what + ": no archive is open");
    CloseNewFile();
    if (!IsSafeEntryName(name))
        Fail(what, "the name leaves the folder it is unpacked into");
    quillon::ZipEntryRecord record;
    record.name = name;
    record.mode = header.GetSystemAttr();
    record.time = header.GetTime();
    Guarded([&] { Packer().OpenEntry(record, header.GetExpectedSize()); });
    m_bEntryOpen = true;
    m_strEntryName = name;
}

void CZipArchive::WriteNewFile(const void* data, size_t size)
{
    const std::string what = "Cannot write " + m_strEntryName + " into the archive " + m_strPath;
    if (!m_bOpen)
        throw CZipException(what + ": no archive is open");
    if (!m_bEntryOpen)
        Fail(what, "no entry is open");
    if (size == 0)
        return;
    Guarded([&] { m_packer->Write(data, size); });
}

void CZipArchive::CloseNewFile()
{
    const std::string what = "Cannot finish " + m_strEntryName + " in the archive " + m_strPath;
    // An entry of an archive that was given up is lost with it.
    if (!m_bOpen)
        throw CZipException(what + ": no archive is open");
    if (!m_bEntryOpen)
        return;
    m_bEntryOpen = false;
    Guarded([&] { m_packer->CloseEntry(); });
}

void CZipArchive::Close()
{
    if (!m_bOpen)
        return;
    CloseNewFile();
    // An archive without entries is still a valid, empty archive.
    Guarded([&] { Packer().Finish(); });
    m_packer.reset();
    std::string reason;
    if (!m_file.Commit(reason))
        Fail("Cannot finish the archive " + m_strPath, reason);
    m_bOpen = false;
}

void CZipArchive::Abandon() noexcept
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_bEntryOpen = false;
    // The threads stop before the file they write into goes.
    m_packer.reset();
    m_file.Discard();
}
