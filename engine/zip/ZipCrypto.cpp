/*
 * Sets the three keys from the password and encrypts byte by byte; each plain byte stirs the keys,
 * so bytes must be encrypted in the order a reader decrypts them.
 */
#include "engine/zip/ZipCrypto.h"

#include "platform/system/RandomPool.h"

namespace quillon {

CZipCrypto::CZipCrypto(const std::string& password)
{
    for (const char c : password)
        Update(static_cast<uint8_t>(c));
}

void CZipCrypto::MakeHeader(uint8_t checkByte, uint8_t header[kHeaderBytes])
{
    FillRandomBytes(header, kHeaderBytes - 1);
    header[kHeaderBytes - 1] = checkByte;
    Encrypt(header, kHeaderBytes);
}

void CZipCrypto::Encrypt(uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        const uint8_t plain = data[i];
        data[i] = plain ^ Stream();
        Update(plain);
    }
}

} // namespace quillon
