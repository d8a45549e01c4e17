/*
 * Manages a zero-filled byte block together with a used count. Allocate replaces and clears the
 * block, Grow extends it and keeps its bytes, and Append copies data behind the used part and
 * writes a 0 after it when room is left. BytesToHex renders the used bytes as hex.
 */
#include "model/core/ByteBuffer.h"

#include <algorithm>
#include <cstring>

CByteBuffer::CByteBuffer(const std::string& text)
{
    // One byte more than the text, so the terminating 0 written below fits.
    Allocate(text.size() + 1);
    Append(text.data(), text.size());
    m_pData[text.size()] = 0;
    m_nUsed = text.size();
}

CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : m_pData(std::move(other.m_pData)), m_nSize(other.m_nSize), m_nUsed(other.m_nUsed)
{
    other.m_nSize = 0;
    other.m_nUsed = 0;
}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept
{
    if (&other != this) {
        m_pData = std::move(other.m_pData);
        m_nSize = other.m_nSize;
        m_nUsed = other.m_nUsed;
        other.m_nSize = 0;
        other.m_nUsed = 0;
    }
    return *this;
}

void CByteBuffer::Allocate(size_t n)
{
    if (n != m_nSize) {
        m_pData.reset(n ? new unsigned char[n] : nullptr);
        m_nSize = n;
    }
    if (m_nSize != 0)
        std::memset(m_pData.get(), 0, m_nSize);
    // Also for a block of 0 bytes: a used count above the size would let Append write past it.
    m_nUsed = 0;
}

void CByteBuffer::Free()
{
    m_pData.reset();
    m_nSize = 0;
    m_nUsed = 0;
}

void CByteBuffer::Grow(size_t n)
{
    if (m_nSize == 0) {
        Allocate(n);
        return;
    }
    // The value-initializing new zero-fills the added tail.
    std::unique_ptr<unsigned char[]> block(new unsigned char[m_nSize + n]());
    std::memcpy(block.get(), m_pData.get(), m_nSize);
    m_pData = std::move(block);
    m_nSize += n;
}

void CByteBuffer::SetUsed(size_t n)
{
    // Clamped to the size; example: with size 10, SetUsed(15) gives 10 and no terminating 0 is
    // written.
    m_nUsed = std::min(n, m_nSize);
    if (m_nUsed < m_nSize)
        m_pData[m_nUsed] = 0;
}

void CByteBuffer::Append(const void* bytes, size_t n)
{
    if (n < 1 || !bytes)
        return;
    if (m_nSize - m_nUsed < n)
        Grow(std::max<size_t>(n + 1, 1025));
    const size_t count = std::min(n, m_nSize - m_nUsed);
    std::memcpy(m_pData.get() + m_nUsed, bytes, count);
    m_nUsed += count;
    if (m_nUsed < m_nSize)
        m_pData[m_nUsed] = 0;
}

std::string BytesToHex(const CByteBuffer& buffer, const std::string& separator)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(buffer.GetUsed() * (2 + separator.size()));
    for (size_t i = 0; i < buffer.GetUsed(); ++i) {
        const unsigned char byte = buffer.GetData()[i];
        // The high nibble comes first, then the low one; the separator follows every byte, the
        // last one included.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
        text += separator;
    }
    return text;
}
