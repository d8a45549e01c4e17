#pragma once
// A ZIP archive being written: deflate at the fastest level, CRC-32, optionally the traditional
// PKWARE encryption, Zip64 records only where a value needs them. Entries are deflated ahead by a
// pool of threads and written in the order they were opened (quillon::CZipPacker). The archive is
// written beside its target under a temporary name and takes the target's place only when it is
// closed whole. Any failure (raised as CZipException) loses the new archive: the temporary file is
// removed, and whatever stood at the target stays as it was.

#include "engine/zip/ZipFileHeader.h"
#include "platform/versions/ReplacementFile.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace quillon {
class CZipPacker;
}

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
    // Hands the open entry over to be finished: the rest of its compressed data, its CRC and
    // sizes. Nothing to do without an open entry; raised when the archive is no longer open.
    void CloseNewFile();
    // Waits for every entry, writes the central directory and puts the archive in the target's
    // place. Closed afterwards, whether it succeeded or not.
    void Close();
    // Gives the new archive up: no temporary file; the target stays as it was.
    void Abandon() noexcept;

    // TRUE when no archive is being written.
    bool IsClosed() const { return !m_bOpen; }
    bool IsEntryOpen() const { return m_bEntryOpen; }
    // The target path of the archive being written (the last one, once closed).
    const std::string& GetPath() const { return m_strPath; }

    // The fastest deflate level; every entry is packed at it.
    static constexpr int kCompressionLevel = 1;

private:
    // Gives the archive up and throws what went wrong.
    [[noreturn]] void Fail(const std::string& what, const std::string& reason);
    // Runs a step of the packer; a failure it raises gives the archive up before it goes on.
    template <typename Step>
    void Guarded(Step step);
    quillon::CZipPacker& Packer();

    // The archive's folder, held while the archive is written: its version is made, and put in
    // place, there.
    quillon::CUniqueFd m_folder;
    quillon::CReplacementFile m_file;
    // Declared after the file: it writes into it until it is stopped.
    std::unique_ptr<quillon::CZipPacker> m_packer;
    std::optional<std::string> m_password;
    std::string m_strPath;
    std::string m_strEntryName;
    // From Create until the archive is in place or given up.
    bool m_bOpen = false;
    bool m_bEntryOpen = false;
};
