#pragma once
// A ZIP archive being written: deflate at the fastest level, CRC-32, optionally the traditional
// PKWARE encryption, entries streamed in one pass, zip64 where an entry needs it. The archive is
// written beside its target under a temporary name and takes the target's place only when it is
// closed whole. Any failure (raised as CZipException) loses the archive: the temporary file is
// removed, and so is an old archive at the target, so that no stale or broken archive can be
// taken for the new one.

#include "engine/zip/ZipFileHeader.h"
#include "platform/ReplacementFile.h"

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

struct archive;

class CZipArchive {
public:
    CZipArchive();
    // An archive that was not closed is given up.
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Starts a new archive for the path (a system path); an archive still open is given up first.
    void Create(const std::string& path);
    // Every entry is encrypted with the password. Only before the first entry; an empty password
    // is refused.
    void SetPassword(const std::string& password);
    // Starts a new entry; one still open is closed first.
    void OpenNewFile(const CZipFileHeader& header);
    void WriteNewFile(const void* data, size_t size);
    // Finishes the open entry: the rest of its compressed data, its CRC and sizes. Nothing to do
    // without an open entry; raised when the archive is no longer open.
    void CloseNewFile();
    // Writes the central directory and puts the archive in the target's place. Closed afterwards,
    // whether it succeeded or not.
    void Close();
    // Gives the archive up: no archive at the target, no temporary file.
    void Abandon() noexcept;

    // TRUE when no archive is being written.
    bool IsClosed() const { return !m_bOpen; }
    bool IsEntryOpen() const { return m_bEntryOpen; }
    // The target path of the archive being written (the last one, once closed).
    const std::string& GetPath() const { return m_strPath; }

    // The fastest deflate level; every entry is packed at it.
    static constexpr int kCompressionLevel = 1;

private:
    struct ArchiveFree {
        void operator()(archive* handle) const;
    };

    // Writes the archive's first bytes into the temporary file, at the first entry or the close.
    void StartWriting();
    // Gives the archive up and throws what went wrong, with the library's reason.
    [[noreturn]] void Fail(const std::string& what, const std::string& reason);
    [[noreturn]] void FailWithLibraryError(const std::string& what);
    // Raises a failed write seen during the library's call, or the call's own failure.
    void Check(int result, const std::string& what);

    // The library hands its output here.
    static ssize_t WriteCallback(archive*, void* self, const void* data, size_t size);

    quillon::CReplacementFile m_file;
    // Declared after the file: freeing a handle still open flushes into the file.
    std::unique_ptr<archive, ArchiveFree> m_archive;
    std::string m_strPath;
    std::string m_strEntryName;
    // From Create until the archive is in place or given up.
    bool m_bOpen = false;
    // The library has begun writing: options can no longer change.
    bool m_bStarted = false;
    bool m_bEntryOpen = false;
    bool m_bWriteFailed = false;
    std::string m_strWriteError;
};
