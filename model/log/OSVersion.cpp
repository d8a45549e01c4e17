/*
 * Builds the operating-system text from the kernel string and the contents of an os-release file.
 * Describe takes PRETTY_NAME, or else NAME and VERSION joined, and puts the kernel after it in
 * parentheses. GetDescription passes it the running system's kernel text and os-release text.
 */
#include "model/log/OSVersion.h"

#include "platform/text/StrUtil.h"
#include "platform/system/SystemInfo.h"

#include <sstream>

namespace {

// The value of one KEY=value line of os-release: shell-style quotes and backslash escapes.
std::string UnquoteOsReleaseValue(const std::string& raw)
{
    std::string value = quillon::TrimAscii(raw);
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\''))
        return value;
    const char quote = value.front();
    std::string out;
    // Copies up to the matching quote, and an unclosed quote takes the rest of the line. Inside
    // double quotes a backslash makes the next character literal, so "a\"b" gives a"b. Single
    // quotes keep backslashes as they are.
    for (size_t i = 1; i < value.size() && value[i] != quote; ++i) {
        if (value[i] == '\\' && quote == '"' && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

std::string OsReleaseValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = quillon::TrimAscii(line);
        // The first line that starts with KEY= wins. The '=' is part of the comparison, so key
        // NAME does not match a line such as NAMES=x.
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return UnquoteOsReleaseValue(line.substr(key.size() + 1));
    }
    return std::string();
}

} // namespace

std::string COSVersion::Describe(const std::string& kernel, const std::string& osRelease)
{
    std::string name = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (name.empty())
        name = quillon::TrimAscii(
            OsReleaseValue(osRelease, "NAME") + " " + OsReleaseValue(osRelease, "VERSION"));
    if (name.empty())
        return kernel;
    if (kernel.empty())
        return name;
    return name + " (" + kernel + ")";
}

std::string COSVersion::GetDescription() const
{
    return Describe(quillon::KernelDescription(), quillon::OsReleaseText());
}
