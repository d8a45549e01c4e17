#pragma once
// The version resource of our own programs: compiled in from the build, as Windows kept it inside
// each executable file.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillon {

struct VersionResource {
    uint16_t language = 0;  // first entry of the translation table
    uint16_t codePage = 0;
    std::vector<std::pair<std::string, std::string>> strings; // value name, value
};

// The product version of this build, "a.b.c.d".
std::string ProductVersion();

// TRUE when the path names one of our programs: its last part, with a final ".exe" taken off,
// is "Parvelle", "Korvath" or the file name of the running program (any case).
bool IsOwnProgramFile(const std::string& path);

// The version resource of a program file: ours for our own programs, none (FALSE) for any other.
bool ReadVersionResource(const std::string& path, VersionResource& resource);

// Makes ProductVersion() answer the given text; an empty text restores the compiled-in one.
void SetProductVersionForTesting(const std::string& version);

} // namespace quillon
