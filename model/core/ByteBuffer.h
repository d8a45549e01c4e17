#pragma once
// An owned block of bytes with its size and the count of bytes filled from the start. It grows on
// demand and keeps a zero byte behind the used bytes while there is room for one.

#include <cstddef>
#include <memory>
#include <string>

class CByteBuffer {
public:
    CByteBuffer() = default;
    // The text's bytes with a zero behind them; the used count is the text's length.
    explicit CByteBuffer(const std::string& text);
    CByteBuffer(CByteBuffer&& other) noexcept;
    CByteBuffer& operator=(CByteBuffer&& other) noexcept;
    CByteBuffer(const CByteBuffer&) = delete;
    CByteBuffer& operator=(const CByteBuffer&) = delete;
    ~CByteBuffer() = default;

    // A zero-filled block of exactly n bytes (none for 0), used count 0. The block is only
    // replaced when its size changes.
    void Allocate(size_t n);
    // Releases the block: no block, size 0, used 0.
    void Free();
    // n more bytes; the used bytes are kept.
    void Grow(size_t n);
    // The first n bytes (at most the size) count as used, after a read into the block.
    void SetUsed(size_t n);
    // Copies n bytes behind the used ones, growing by at least 1025 bytes when there is no room.
    void Append(const void* bytes, size_t n);

    unsigned char* GetData() { return m_pData.get(); }
    const unsigned char* GetData() const { return m_pData.get(); }
    size_t GetSize() const { return m_nSize; }
    size_t GetUsed() const { return m_nUsed; }

private:
    std::unique_ptr<unsigned char[]> m_pData;
    size_t m_nSize = 0;
    size_t m_nUsed = 0;
};

// Every used byte as two upper-case hexadecimal digits followed by the separator.
std::string BytesToHex(const CByteBuffer& buffer, const std::string& separator);
