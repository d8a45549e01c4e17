#pragma once
// The traditional PKWARE encryption of ZIP entries (the one `unzip -P` reads): three 32-bit keys
// stirred by every plain byte. It is weak by today's measure; it is what every ZIP reader opens.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

// The CRC-32 table (the polynomial of ZIP and zlib), built at compile time.
constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

class CZipCrypto {
public:
    // The size of the random header every encrypted entry starts with, empty entries included.
    static constexpr size_t kHeaderBytes = 12;

    // Keys set from the password, ready for an entry's header.
    explicit CZipCrypto(const std::string& password);

    // Fills the entry's encrypted header: eleven random bytes and the check byte, which a reader
    // compares to know a wrong password before it inflates anything.
    void MakeHeader(uint8_t checkByte, uint8_t header[kHeaderBytes]);
    // Encrypts in place.
    void Encrypt(uint8_t* data, size_t size);

private:
    void Update(uint8_t plain)
    {
        m_key0 = Crc(m_key0, plain);
        m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
        m_key2 = Crc(m_key2, static_cast<uint8_t>(m_key1 >> 24));
    }
    uint8_t Stream() const
    {
        const uint32_t temp = (m_key2 | 2) & 0xFFFF;
        return static_cast<uint8_t>((temp * (temp ^ 1)) >> 8);
    }
    // One byte of the CRC-32 update from the table: a call into zlib per byte would cost more
    // than the encryption itself.
    static uint32_t Crc(uint32_t crc, uint8_t byte) { return kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

    static constexpr std::array<uint32_t, 256> kTable = MakeCrc32Table();

    uint32_t m_key0 = 0x12345678;
    uint32_t m_key1 = 0x23456789;
    uint32_t m_key2 = 0x34567890;
};

} // namespace quillon
