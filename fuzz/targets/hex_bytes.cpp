// HexToBytes on any text and buffer size: it writes only inside the buffer, and bytes written as
// hexadecimal read back to the same bytes.
//
// Input: the buffer size (one byte), then the text.

#include "FuzzSupport.h"
#include "model/core/TextUtils.h"

#include <memory>

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t length = data[0];
    const std::string text = quillon::fuzz::AsText(data + 1, size - 1);

    // Exactly the size asked for, so the sanitizer sees any write past it.
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[length == 0 ? 1 : length]);
    const size_t written = HexToBytes(text, buffer.get(), length);
    FUZZ_CHECK(written <= length, Printable(text));

    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
        hex += i % 3 == 2 ? "-" : "";
    }
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[text.size() + 1]);
    FUZZ_CHECK(HexToBytes(hex, bytes.get(), text.size()) == text.size(), Printable(text));
    FUZZ_CHECK(std::string(reinterpret_cast<const char*>(bytes.get()), text.size()) == text,
        Printable(text));
    return 0;
}
