#pragma once
// The byte image in which a node and its subtree travel whole: 32-bit little-endian integers and
// counted texts (one length byte below 255; else 255 and a 16-bit length below 65534; else 255,
// 65535 and a 32-bit length; then the bytes, no terminating zero). An archive either stores or
// loads. A read never goes past the end of the bytes: a short or foreign image fails with an error
// text, and the archive stays failed.

#include <cstddef>
#include <cstdint>
#include <string>

class CNodeArchive {
public:
    // An empty archive that stores.
    CNodeArchive();
    // An archive that loads the given bytes.
    explicit CNodeArchive(std::string bytes);

    bool IsLoading() const { return m_bLoading; }
    bool IsStoring() const { return !m_bLoading; }
    // The bytes stored, or the bytes being loaded.
    const std::string& GetBytes() const { return m_bytes; }
    // Bytes not yet read.
    size_t Remaining() const { return m_bytes.size() - m_nPos; }
    bool AtEnd() const { return Remaining() == 0; }

    bool WriteInt(int32_t value);
    bool WriteUInt(uint32_t value);
    bool WriteString(const std::string& text);
    bool ReadInt(int32_t& value);
    bool ReadUInt(uint32_t& value);
    bool ReadString(std::string& text);

    // Nesting of node images: a crafted image could otherwise nest deep enough to exhaust the
    // stack. FALSE (archive failed) beyond the limit; each successful Enter needs one Leave.
    bool EnterNode();
    void LeaveNode();

    bool Failed() const { return !m_strError.empty(); }
    const std::string& GetError() const { return m_strError; }
    // Marks the archive failed with the reason (the first reason is kept) and returns FALSE.
    bool Fail(const std::string& reason);

private:
    bool CanWrite();
    bool Take(size_t count, const char*& data);

    std::string m_bytes;
    size_t m_nPos = 0;
    bool m_bLoading = false;
    int m_nDepth = 0;
    std::string m_strError;
};
