// The case-folded key of a path's names (file names come from any disk). Any bytes fold without a
// crash; a folder's key carries on into its names as the whole path's key; a path in the other
// ASCII case has the same key.

#include "FuzzSupport.h"
#include "platform/text/CaseFold.h"

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);
    const uint64_t key = quillon::CaseFoldKey(text);
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
        const uint64_t joined = quillon::CaseFoldKey(
            std::string_view(text).substr(slash + 1), quillon::CaseFoldKey(std::string_view(text).substr(0, slash + 1)));
        FUZZ_CHECK(joined == key, "input: " + Printable(text));
    }
    std::string other = text;
    for (char& c : other)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            c = char(c ^ 0x20);
    FUZZ_CHECK(quillon::CaseFoldKey(other) == key, "input: " + Printable(text) + "\nother case: " + Printable(other));
    return 0;
}
