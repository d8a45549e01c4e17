// The settings store's reader on any file. The input gives a value to set, a value to watch and
// the file: after a write, reading gives what was set, the watched value is unchanged, the rest of
// the section keeps its values in order, and a refused write leaves the file as it was.
//
// Input: five texts in libFuzzer's random-length form (each ends at a backslash followed by any
// byte but a backslash; a doubled backslash stands for one), then the file's bytes.

#include "FuzzSupport.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/text/StrUtil.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <fstream>
#include <optional>

using quillon::CSettingsStore;
using quillon::EqualsNoCaseAscii;
using quillon::fuzz::Printable;
using quillon::fuzz::WriteFile;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quillon::fuzz::PrivateHome();
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string name = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(256);
    const std::string otherSection = input.ConsumeRandomLengthString(64);
    const std::string otherName = input.ConsumeRandomLengthString(64);
    const std::string file = input.ConsumeRemainingBytesAsString();

    CSettingsStore store("Fuzz");
    const std::string path = store.FilePath();
    WriteFile(path, file);

    const std::optional<std::string> otherBefore = store.Read(otherSection, otherName);
    const auto sectionBefore = store.ReadSection(section);

    std::string error;
    if (!store.Write(section, name, value, &error)) {
        FUZZ_CHECK(!error.empty(), "a refused write gave no reason");
        FUZZ_CHECK(ReadFile(path) == file, "a refused write changed the file: " + error);
        return 0;
    }
    const std::string detail = "section " + Printable(section) + ", name " + Printable(name)
        + "\nfile: " + Printable(file) + "\nafter: " + Printable(ReadFile(path));

    const std::optional<std::string> read = store.Read(section, name);
    FUZZ_CHECK(read && *read == value.substr(0, value.find('\0')), detail);

    const bool sameValue = EqualsNoCaseAscii(section, otherSection) && EqualsNoCaseAscii(name, otherName);
    if (!sameValue)
        FUZZ_CHECK(store.Read(otherSection, otherName) == otherBefore,
            detail + "\nwatched " + Printable(otherSection) + " / " + Printable(otherName));

    // The section's other values stay, in their order, with their values.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& entry : store.ReadSection(section))
        if (!EqualsNoCaseAscii(entry.first, name))
            kept.push_back(entry);
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto& entry : sectionBefore)
        if (!EqualsNoCaseAscii(entry.first, name))
            expected.push_back(entry);
    FUZZ_CHECK(kept == expected, detail);
    return 0;
}
