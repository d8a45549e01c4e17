// The secret protector's opening of a stored value, on any text: a value it cannot open gives no
// text; a value without the prefix comes back as it stands; one it sealed opens to the original.
//
// Input: a mode byte (even: open the rest as a stored value; odd: seal the rest, damage the
// sealed text at the positions the remaining bytes name, then open it).

#include "FuzzSupport.h"
#include "platform/desktop/SecretProtector.h"

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool keyed = [] {
        quillon::fuzz::PrivateHome();
        std::string stored, error;
        FUZZ_CHECK(quillon::ProtectSecret("key", stored, error), "no key can be made: " + error);
        return true;
    }();
    (void)keyed;
    if (size == 0)
        return 0;
    const std::string rest = quillon::fuzz::AsText(data + 1, size - 1);

    std::string plain, error;
    if (data[0] % 2 == 0) {
        const bool opened = quillon::UnprotectSecret(rest, plain, error);
        if (!quillon::IsProtectedSecret(rest))
            FUZZ_CHECK(opened && plain == rest && error.empty(), Printable(rest));
        else if (!opened)
            FUZZ_CHECK(plain.empty() && !error.empty(), Printable(rest));
        return 0;
    }

    std::string stored;
    FUZZ_CHECK(quillon::ProtectSecret(rest, stored, error), error);
    FUZZ_CHECK(quillon::IsProtectedSecret(stored), Printable(stored));
    FUZZ_CHECK(stored.find_first_of("'\"<>&;\r\n") == std::string::npos, Printable(stored));
    FUZZ_CHECK(quillon::UnprotectSecret(stored, plain, error) && plain == rest, Printable(rest));

    // Damage: each remaining byte pair flips bits at one position past the prefix.
    std::string damaged = stored;
    for (size_t i = 0; i + 1 < rest.size() && i < 16; i += 2) {
        const size_t at = 5 + static_cast<unsigned char>(rest[i]) % (damaged.size() - 5);
        damaged[at] = static_cast<char>(damaged[at] ^ (rest[i + 1] | 1));
    }
    if (damaged != stored && quillon::UnprotectSecret(damaged, plain, error))
        FUZZ_CHECK(plain == rest, "a damaged value opened to another text: " + Printable(damaged));
    else if (damaged != stored)
        FUZZ_CHECK(plain.empty(), Printable(damaged));
    return 0;
}
