#pragma once
// What every fuzz target shares: a private home, so no reader touches the user's own files, and a
// check that ends the run the way a crash does, so libFuzzer keeps the input that broke a property.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon::fuzz {

// Points HOME and the XDG folders at a fresh folder below TMPDIR (made once per process, removed
// at exit) and returns it.
const std::string& PrivateHome();

// Sets the process's time zone (once) to one with daylight saving, so local-time readers meet the
// hour that repeats and the hour that is skipped.
void UseDaylightSavingZone();

// Writes the bytes to the file at path (its folders made), replacing what it held; a failure ends
// the run as a finding would.
void WriteFile(const std::string& path, const std::string& bytes);

// The input as a text, bytes unchanged.
inline std::string AsText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Prints what failed, with the texts involved made printable, and aborts.
[[noreturn]] void Fail(const char* condition, const char* file, int line,
    const std::string& detail);

// A printable form of a text for a failure message: controls and bytes above 126 as \xNN, cut
// after a few hundred bytes.
std::string Printable(const std::string& text);

} // namespace quillon::fuzz

#define FUZZ_CHECK(condition, detail)                                                          \
    do {                                                                                       \
        if (!(condition))                                                                      \
            ::quillon::fuzz::Fail(#condition, __FILE__, __LINE__, (detail));                   \
    } while (0)
