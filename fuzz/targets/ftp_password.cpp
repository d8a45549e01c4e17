// The old FTP password coding on any text: decoding never fails, and a password coded and decoded
// again is the password up to its first zero byte.

#include "FuzzSupport.h"
#include "model/app/FtpLoginInfo.h"

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);

    const std::string decoded = DecodeFtpPassword(text);
    FUZZ_CHECK(decoded.find('\0') == std::string::npos, Printable(text));
    FUZZ_CHECK(DecodeFtpPassword(EncodeFtpPassword(decoded)) == decoded, Printable(text));

    const std::string plain = text.substr(0, text.find('\0'));
    const std::string coded = EncodeFtpPassword(text);
    FUZZ_CHECK(DecodeFtpPassword(coded) == plain,
        Printable(text) + "\ncoded: " + Printable(coded));
    return 0;
}
