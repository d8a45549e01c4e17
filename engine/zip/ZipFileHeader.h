#pragma once
// What an archive entry says about its file: the name inside the archive, the time and the Unix
// file type and permission bits, and the size the file is expected to have.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class CZipFileHeader {
public:
    CZipFileHeader() = default;

    // The name in UTF-8 with "/" between its pieces.
    void SetFileName(const std::string& name) { m_strFileName = name; }
    const std::string& GetFileName() const { return m_strFileName; }
    void SetTime(time_t time) { m_time = time; }
    time_t GetTime() const { return m_time; }
    // Type and permission bits as stat gives them (S_IFREG | 0644).
    void SetSystemAttr(uint32_t mode) { m_nSystemAttr = mode; }
    uint32_t GetSystemAttr() const { return m_nSystemAttr; }
    // The size the file had when it was listed, when known: an entry announced small gets no
    // 64-bit size fields.
    void SetExpectedSize(uint64_t size) { m_expectedSize = size; }
    std::optional<uint64_t> GetExpectedSize() const { return m_expectedSize; }

private:
    std::string m_strFileName;
    time_t m_time = 0;
    uint32_t m_nSystemAttr = 0;
    std::optional<uint64_t> m_expectedSize;
};

// TRUE for a name that unpacks inside the folder it is unpacked into: not empty, no leading "/",
// no empty, "." or ".." piece, "\" counted as a separator as well.
bool IsSafeEntryName(const std::string& name);
