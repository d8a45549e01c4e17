#include "engine/zip/ZipArchive.h"

#include "engine/zip/ZipException.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct EntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// The library's reason for its last failure.
std::string LibraryError(archive* handle)
{
    const char* text = handle ? archive_error_string(handle) : nullptr;
    if (text && *text)
        return text;
    const int error = handle ? archive_errno(handle) : 0;
    return error ? quillon::SystemErrorText(error) : "The archive library gave no reason";
}

} // namespace

void CZipArchive::ArchiveFree::operator()(archive* handle) const
{
    archive_write_free(handle);
}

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

void CZipArchive::FailWithLibraryError(const std::string& what)
{
    // Taken before the handle goes.
    const std::string reason = LibraryError(m_archive.get());
    Fail(what, reason);
}

void CZipArchive::Create(const std::string& path)
{
    Abandon();
    m_strPath = path;
    m_bOpen = true;
    m_bStarted = false;
    m_bEntryOpen = false;
    m_bWriteFailed = false;
    m_strEntryName.clear();
    m_strWriteError.clear();
    const std::string what = "Cannot create the archive " + path;
    m_archive.reset(archive_write_new());
    if (!m_archive)
        Fail(what, quillon::SystemErrorText(ENOMEM));
    archive* handle = m_archive.get();
    const std::string level = "zip:compression-level=" + std::to_string(kCompressionLevel);
    // Names are written as UTF-8 and flagged so; without the flag readers take them for an old
    // code page. A last block padded with zeros would follow the end record, so none is padded.
    if (archive_write_set_format_zip(handle) != ARCHIVE_OK
        || archive_write_set_options(handle, "zip:compression=deflate") != ARCHIVE_OK
        || archive_write_set_options(handle, level.c_str()) != ARCHIVE_OK
        || archive_write_set_options(handle, "zip:hdrcharset=UTF-8") != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(handle, 1) != ARCHIVE_OK)
        FailWithLibraryError(what);
    std::string reason;
    if (!m_file.Open(path, reason))
        Fail(what, reason);
}

void CZipArchive::SetPassword(const std::string& password)
{
    const std::string what = "Cannot protect the archive " + m_strPath + " with a password";
    if (!m_bOpen)
        throw CZipException(what + ": no archive is open");
    // The library takes the options only before its first byte is written.
    if (m_bStarted)
        Fail(what, "entries were written before the password was set");
    // A password cut at a NUL would be another password than the user's.
    if (password.find('\0') != std::string::npos)
        Fail(what, "the password holds a NUL character");
    archive* handle = m_archive.get();
    if (archive_write_set_options(handle, "zip:encryption=zipcrypt") != ARCHIVE_OK
        || archive_write_set_passphrase(handle, password.c_str()) != ARCHIVE_OK)
        FailWithLibraryError(what);
}

void CZipArchive::StartWriting()
{
    Check(archive_write_open(m_archive.get(), this, nullptr, &CZipArchive::WriteCallback, nullptr),
        "Cannot write the archive " + m_strPath);
    m_bStarted = true;
}

ssize_t CZipArchive::WriteCallback(archive*, void* self, const void* data, size_t size)
{
    auto* zip = static_cast<CZipArchive*>(self);
    // A failed write is kept here and the library is told the bytes went out: told otherwise it
    // gives up at once and never frees the compressor of an unfinished entry. The failure is
    // raised when the library's call returns. An archive being given up takes nothing more.
    if (!zip->m_bOpen || zip->m_bWriteFailed)
        return static_cast<ssize_t>(size);
    // Nothing may be thrown through the library.
    try {
        std::string reason;
        if (!zip->m_file.Write(data, size, reason)) {
            zip->m_bWriteFailed = true;
            zip->m_strWriteError = reason;
        }
    } catch (...) {
        zip->m_bWriteFailed = true;
        zip->m_strWriteError = quillon::SystemErrorText(ENOMEM);
    }
    return static_cast<ssize_t>(size);
}

void CZipArchive::Check(int result, const std::string& what)
{
    if (m_bWriteFailed)
        Fail(what, m_strWriteError);
    if (result != ARCHIVE_OK)
        FailWithLibraryError(what);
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
    if (!m_bStarted)
        StartWriting();
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    if (!entry)
        Fail(what, quillon::SystemErrorText(ENOMEM));
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_mode(entry.get(), static_cast<mode_t>(header.GetSystemAttr()));
    archive_entry_set_mtime(entry.get(), header.GetTime(), 0);
    // No size: the entry takes whatever is written, and the sizes and CRC follow its data.
    Check(archive_write_header(m_archive.get(), entry.get()), what);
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
    const la_ssize_t written = archive_write_data(m_archive.get(), data, size);
    Check(written < 0 ? static_cast<int>(written) : ARCHIVE_OK, what);
    if (static_cast<size_t>(written) != size)
        Fail(what, "the entry took " + std::to_string(written) + " of " + std::to_string(size) + " bytes");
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
    Check(archive_write_finish_entry(m_archive.get()), what);
}

void CZipArchive::Close()
{
    if (!m_bOpen)
        return;
    const std::string what = "Cannot finish the archive " + m_strPath;
    CloseNewFile();
    // An archive without entries is still a valid, empty archive.
    if (!m_bStarted)
        StartWriting();
    Check(archive_write_close(m_archive.get()), what);
    m_archive.reset();
    std::string reason;
    if (!m_file.Commit(reason))
        Fail(what, reason);
    m_bOpen = false;
}

void CZipArchive::Abandon() noexcept
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    m_bEntryOpen = false;
    // Freed while open, the handle finishes the entry and the archive into nothing, and so frees
    // everything it holds.
    m_file.Discard();
    m_archive.reset();
    struct stat existing {};
    if (::lstat(m_strPath.c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode))
        ::unlink(m_strPath.c_str());
}
