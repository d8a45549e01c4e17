/*
 * Implements the archive's byte image: writes append little-endian integers and counted texts to
 * the bytes, while reads go through Take, which checks direction and remaining length before
 * handing out a pointer into the bytes and advancing the position. Each read and write first
 * checks the failed state, so after the first failure every later call returns FALSE and the first
 * error text stays. EnterNode and LeaveNode count nesting against CObjNode::kMaxDepth.
 */
#include "model/tree/NodeArchive.h"

#include "model/tree/ObjNode.h"
#include "platform/text/StrUtil.h"

CNodeArchive::CNodeArchive() = default;

CNodeArchive::CNodeArchive(std::string bytes) : m_bytes(std::move(bytes)), m_bLoading(true) {}

bool CNodeArchive::Fail(const std::string& reason)
{
    if (m_strError.empty())
        m_strError = reason;
    return false;
}

bool CNodeArchive::CanWrite()
{
    if (Failed())
        return false;
    if (m_bLoading)
        return Fail("The archive is being read and cannot be written");
    return true;
}

bool CNodeArchive::Take(size_t count, const char*& data)
{
    if (Failed())
        return false;
    if (!m_bLoading)
        return Fail("The archive is being written and cannot be read");
    // Compared before any pointer is formed, so a read never reaches past the end of the bytes.
    if (count > Remaining())
        return Fail(quillon::StrFormat(
            "The archive ends early: %zu bytes wanted at offset %zu, %zu left", count, m_nPos,
            Remaining()));
    data = m_bytes.data() + m_nPos;
    m_nPos += count;
    return true;
}

bool CNodeArchive::WriteUInt(uint32_t value)
{
    if (!CanWrite())
        return false;
    // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8)
        m_bytes += char((value >> shift) & 0xFF);
    return true;
}

bool CNodeArchive::WriteInt(int32_t value)
{
    return WriteUInt(static_cast<uint32_t>(value));
}

bool CNodeArchive::WriteString(const std::string& text)
{
    if (!CanWrite())
        return false;
    const size_t length = text.size();
    // Example: a 300-byte text gets FF 2C 01 before its bytes. Lengths 65534 and 65535 take the
    // 32-bit form, because ReadString treats those two 16-bit values as markers.
    if (length < 0xFF) {
        m_bytes += char(length);
    } else if (length < 0xFFFE) {
        m_bytes += char(0xFF);
        m_bytes += char(length & 0xFF);
        m_bytes += char((length >> 8) & 0xFF);
    } else if (length < 0xFFFFFFFFu) {
        m_bytes += char(0xFF);
        m_bytes += char(0xFF);
        m_bytes += char(0xFF);
        WriteUInt(static_cast<uint32_t>(length));
    } else {
        return Fail("A text is too long for the archive");
    }
    m_bytes += text;
    return true;
}

bool CNodeArchive::ReadUInt(uint32_t& value)
{
    const char* data = nullptr;
    if (!Take(4, data))
        return false;
    value = 0;
    // Walking from the last byte down rebuilds the value stored lowest byte first.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return true;
}

bool CNodeArchive::ReadInt(int32_t& value)
{
    uint32_t raw = 0;
    if (!ReadUInt(raw))
        return false;
    value = static_cast<int32_t>(raw);
    return true;
}

bool CNodeArchive::ReadString(std::string& text)
{
    const char* data = nullptr;
    if (!Take(1, data))
        return false;
    uint32_t length = static_cast<unsigned char>(data[0]);
    if (length == 0xFF) {
        if (!Take(2, data))
            return false;
        length = static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8);
        // 0xFFFE announces a wide-character text, which this archive never writes.
        if (length == 0xFFFE)
            return Fail("The archive holds a wide-character text");
        if (length == 0xFFFF) {
            if (!ReadUInt(length))
                return false;
            if (length == 0xFFFFFFFFu)
                return Fail("The archive holds a text with a 64-bit length");
        }
    }
    // Checked here as well as in Take, so the error names the text's length and not only a byte
    // count.
    if (length > Remaining())
        return Fail(quillon::StrFormat(
            "The archive ends early: a text of %u bytes at offset %zu, %zu left", length, m_nPos,
            Remaining()));
    if (!Take(length, data))
        return false;
    text.assign(data, length);
    return true;
}

bool CNodeArchive::EnterNode()
{
    if (Failed())
        return false;
    // The depth is raised only on success, which is why each successful Enter needs exactly one
    // Leave.
    if (m_nDepth >= CObjNode::kMaxDepth)
        return Fail("The archive nests its nodes too deeply");
    ++m_nDepth;
    return true;
}

void CNodeArchive::LeaveNode()
{
    // The guard keeps an unmatched Leave from driving the depth below zero.
    if (m_nDepth > 0)
        --m_nDepth;
}
