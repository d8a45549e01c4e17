/*
 * Implements the shared text helpers: splitting by position with erasing wrappers, number
 * formatting with thousands groups, a time stamp suffix and hexadecimal decoding. The splitting
 * functions advance a caller's position, so a loop over one text stays linear. The erasing forms
 * call them and then cut off the consumed front.
 */
#include "model/core/TextUtils.h"

#include "platform/system/Clock.h"
#include "platform/system/Guid.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <utility>

using quillon::StrFormat;

std::string TrimCopy(const std::string& text)
{
    return quillon::TrimAscii(text);
}

std::string SplitAtFirstOf(const std::string& text, size_t& pos, const std::string& delimiters)
{
    // A position at or past the end is clamped to the end, and the part is empty.
    if (pos >= text.size()) {
        pos = text.size();
        return std::string();
    }
    const size_t found = text.find_first_of(delimiters, pos);
    const size_t end = found == std::string::npos ? text.size() : found;
    std::string part = text.substr(pos, end - pos);
    // A delimiter as the last character leaves pos equal to the size. So "a," yields "a", and a
    // loop testing pos < size stops without an empty trailing part.
    pos = found == std::string::npos ? text.size() : found + 1;
    return part;
}

std::string GetNextNonEmptyPart(const std::string& text, size_t& pos,
    const std::string& delimiters)
{
    std::string part;
    // Leading and repeated delimiters are skipped; the part is empty only when the text runs out.
    while (part.empty() && pos < text.size())
        part = SplitAtFirstOf(text, pos, delimiters);
    pos = std::min(pos, text.size());
    return part;
}

std::string SplitAtFirstOf(std::string& text, const std::string& delimiters)
{
    size_t pos = 0;
    std::string part = SplitAtFirstOf(std::as_const(text), pos, delimiters);
    // pos already lies past the delimiter, so the delimiter is removed together with the part.
    text.erase(0, pos);
    return part;
}

std::string GetNextNonEmptyPart(std::string& text, const std::string& delimiters)
{
    size_t pos = 0;
    std::string part = GetNextNonEmptyPart(std::as_const(text), pos, delimiters);
    text.erase(0, pos);
    return part;
}

bool ConsistsOf(const std::string& text, const std::string& characters)
{
    return text.find_first_not_of(characters) == std::string::npos;
}

std::string FormatInt(int value)
{
    return StrFormat("%d", value);
}

std::string FormatInt64(int64_t value)
{
    return StrFormat("%lld", static_cast<long long>(value));
}

std::string FormatThousands64(uint64_t value)
{
    return GroupThousands(StrFormat("%llu", static_cast<unsigned long long>(value)));
}

std::string GroupThousands(const std::string& digits)
{
    // A separator goes 3, 7, 11 and 15 characters before the end of the text as it grows.
    std::string text = digits;
    // Example: "1234567" gets "," 3 from the end, giving "1234,567", then 7 from the end, giving
    // "1,234,567". At 9 characters the text is too short for 11, and the loop stops.
    for (size_t offset : {3u, 7u, 11u, 15u}) {
        if (text.size() <= offset)
            break;
        const size_t cut = text.size() - offset;
        text = text.substr(0, cut) + "," + text.substr(cut);
    }
    return text;
}

std::string StripTrailingSlash(const std::string& text)
{
    if (!text.empty() && (text.back() == '\\' || text.back() == '/'))
        return text.substr(0, text.size() - 1);
    return text;
}

std::string GetTimeStampSuffix()
{
    const struct tm now = quillon::LocalTime(quillon::Now());
    // struct tm counts years from 1900 and months from 0, hence the two corrections.
    return StrFormat("_%04d_%02d_%02d_%02d_%02d_%02d", now.tm_year + 1900, now.tm_mon + 1,
                     now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
}

namespace {

// Reads a one- or two-character chunk the way a hexadecimal stream would: leading white space
// skipped (a tab is no separator, so "\t5" reaches here), an optional "+", then hexadecimal digits
// up to the first other character; no digit at all gives 0.
unsigned ReadHexChunk(const std::string& chunk)
{
    size_t i = 0;
    while (i < chunk.size() && quillon::IsSpaceAscii(chunk[i]))
        ++i;
    if (i < chunk.size() && chunk[i] == '+')
        ++i;
    unsigned value = 0;
    for (; i < chunk.size(); ++i) {
        const int digit = quillon::HexDigitValue(chunk[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
}

} // namespace

size_t HexToBytes(const std::string& text, unsigned char* buffer, size_t length)
{
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        // Separators are removed before pairing, so pairs come from the joined digits. "0A-1B"
        // gives 0x0A and 0x1B, but "A 1B" becomes "A1B" and gives 0xA1 and 0x0B. An odd final
        // digit is read alone.
        if (std::string_view(" -:,./\r\n").find(c) == std::string_view::npos)
            digits += c;
    }
    size_t written = 0;
    for (size_t pos = 0; pos < digits.size(); pos += 2) {
        // A null buffer or a zero length writes nothing and returns 0.
        if (written >= length || buffer == nullptr)
            break;
        buffer[written++] = static_cast<unsigned char>(ReadHexChunk(digits.substr(pos, 2)) & 0xFF);
    }
    return written;
}

std::string CreateGuidString()
{
    return quillon::NewGuidString();
}
