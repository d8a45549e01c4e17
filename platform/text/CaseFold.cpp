#include "platform/text/CaseFold.h"

#include <utf8proc.h>

namespace quillon {

namespace {

// FNV-1a over code points: a multiply a character, which is all most names need.
constexpr uint64_t kPrime = 0x100000001b3ull;

inline uint64_t Mix(uint64_t key, uint32_t unit)
{
    return (key ^ unit) * kPrime;
}

// A byte that starts no UTF-8 character is kept as a unit of its own above every code point, so
// it meets only itself.
constexpr uint32_t kLoneByte = 0x110000;

} // namespace

uint64_t CaseFoldKey(std::string_view text, uint64_t start)
{
    uint64_t key = start;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t at = 0; at < size;) {
        const utf8proc_uint8_t byte = bytes[at];
        if (byte < 0x80) {
            key = Mix(key, byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            ++at;
            continue;
        }
        utf8proc_int32_t character = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, utf8proc_ssize_t(size - at), &character);
        if (length <= 0) {
            key = Mix(key, kLoneByte + byte);
            ++at;
            continue;
        }
        at += size_t(length);
        // The upper case first: a table of upper cases makes dotless i one with I, which the
        // folding alone leaves apart.
        utf8proc_int32_t folded[4];
        int boundClass = 0;
        const utf8proc_ssize_t count =
            utf8proc_decompose_char(utf8proc_toupper(character), folded, 4, UTF8PROC_CASEFOLD, &boundClass);
        if (count <= 0 || count > 4) {
            key = Mix(key, uint32_t(character));
            continue;
        }
        for (utf8proc_ssize_t i = 0; i < count; ++i)
            key = Mix(key, uint32_t(folded[i]));
    }
    return key;
}

} // namespace quillon
