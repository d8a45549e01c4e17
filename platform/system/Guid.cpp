/*
 * Draws 16 bytes from the per-thread random pool, stamps the version and variant bits, and prints
 * them as braced upper-case hexadecimal in 8-4-4-4-12 groups.
 */
#include "platform/system/Guid.h"

#include "platform/system/RandomPool.h"

#include <cstdio>

namespace quillon {

std::string NewGuidString()
{
    unsigned char id[16];
    FillRandomBytes(id, sizeof id);
    // A random (version 4) GUID of the standard variant.
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40);
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80);
    // Room for 38 characters and the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text,
        "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id[0], id[1], id[2],
        id[3], id[4], id[5], id[6], id[7], id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15]);
    return text;
}

} // namespace quillon
