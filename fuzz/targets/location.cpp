// Location parsing: local, URL and share texts read as a location, and share paths split into
// server, share and folders. A parsed location's text parses to the same location, and a share
// path rebuilt from its parts splits into the same parts.

#include "FuzzSupport.h"
#include "model/location/FilePath.h"
#include "platform/desktop/ShareResolver.h"

using quillon::fuzz::Printable;

namespace {

// The text with every run of separators as one: what a doubled separator still names.
std::string OneSeparatorPerRun(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const bool separator = c == '/' || c == '\\';
        if (!(separator && !out.empty() && (out.back() == '/' || out.back() == '\\')))
            out += separator ? '/' : c;
    }
    return out;
}

// A location's text parses to the same location. Each reading turns a doubled separator into one
// in a single pass (three in a row leave two), so a text with long runs of separators takes a few
// readings to settle; every reading names the same location and only drops separators.
template <class Location>
void ParseTextParse(const std::string& input)
{
    Location first(input);
    first.GetFtpDir();
    first.GetExtension(true);
    std::string text = first.GetPathString();
    for (int reading = 1;; ++reading) {
        Location next(text);
        const std::string again = next.GetPathString();
        const std::string detail = "input: " + Printable(input) + "\nreading " + std::to_string(reading)
            + ": " + Printable(text) + "\ngave: " + Printable(again);
        FUZZ_CHECK(next.GetDrive() == first.GetDrive() && next.GetFileName() == first.GetFileName()
                && OneSeparatorPerRun(next.GetDir()) == OneSeparatorPerRun(first.GetDir())
                && next.IsUncPath() == first.IsUncPath(),
            detail + "\nparts: " + Printable(first.GetDrive()) + " | " + Printable(first.GetDir())
                + " | " + Printable(first.GetFileName()) + "\nthen: " + Printable(next.GetDrive())
                + " | " + Printable(next.GetDir()) + " | " + Printable(next.GetFileName()));
        if (again == text)
            break;
        FUZZ_CHECK(OneSeparatorPerRun(again) == OneSeparatorPerRun(text), detail);
        FUZZ_CHECK(again.size() < text.size() && reading < 64, detail);
        text = again;
    }
}

std::string ShareText(const quillon::ShareName& name, const std::vector<std::string>& rest,
    bool trailing)
{
    std::string text = quillon::ShareRemoteName(name);
    for (const std::string& part : rest)
        text += "\\" + part;
    if (trailing)
        text += "\\";
    return text;
}

void ShareParts(const std::string& text)
{
    quillon::ShareName name;
    std::vector<std::string> rest;
    bool trailing = false;
    std::string error;
    if (!quillon::ParseSharePath(text, name, rest, trailing, error)) {
        FUZZ_CHECK(!error.empty(), "a refused share path gave no reason: " + Printable(text));
        return;
    }
    FUZZ_CHECK(quillon::IsValidShareComponent(name.server), Printable(text));
    FUZZ_CHECK(quillon::IsValidShareComponent(name.share), Printable(text));
    quillon::ShareUrl(name);

    const std::string rebuilt = ShareText(name, rest, trailing);
    quillon::ShareName again;
    std::vector<std::string> againRest;
    bool againTrailing = false;
    FUZZ_CHECK(quillon::ParseSharePath(rebuilt, again, againRest, againTrailing, error),
        "rebuilt: " + Printable(rebuilt) + ": " + error);
    FUZZ_CHECK(again.server == name.server && again.share == name.share && againRest == rest
            && againTrailing == trailing,
        "input: " + Printable(text) + "\nrebuilt: " + Printable(rebuilt));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);
    ParseTextParse<CFilePath>(text);
    ParseTextParse<CFtpPath>(text);
    ShareParts(text);
    return 0;
}
