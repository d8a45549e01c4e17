/*
 * ASCII-only string helpers: printf-style formatting, case changes and case-blind comparison,
 * trimming, saturating integer parsing, line splitting, cutting UTF-8 text at a byte limit without
 * splitting a character, and escaping control characters for display. AppendEscapedControls walks
 * the text with ControlLength to find where each control sequence starts and how long it is, and
 * hands each one to AppendEscape, which writes its escape text.
 */
#include "platform/StrUtil.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace quillon {

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up its va_list, so the measuring call gets a copy and args is left
    // for the real write.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    // On a format error or empty output the result stays empty.
    if (needed > 0) {
        // One more byte holds the terminating NUL that vsnprintf writes; it is removed again
        // below.
        result.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(result.data(), result.size(), format, args);
        result.resize(static_cast<size_t>(needed));
    }
    va_end(args);
    return result;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLowerAscii(c);
    return result;
}

std::string ToUpperAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToUpperAscii(c);
    return result;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b)
{
    // Different lengths can never match, since no byte is added or dropped.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string TrimAscii(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpaceAscii(text[begin]))
        ++begin;
    while (end > begin && IsSpaceAscii(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

long long Atoi64Ascii(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpaceAscii(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so that the smallest value fits.
    long long value = 0;
    constexpr long long kMin = std::numeric_limits<long long>::min();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Stops before value * 10 - digit would go below the minimum and saturates instead;
        // integer division rounds toward zero, which rounds this bound up as needed. Parsing also
        // stops at the first non-digit, so "12ab" gives 12 and "" gives 0.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    if (!negative)
        return value == kMin ? std::numeric_limits<long long>::max() : -value;
    return value;
}

int AtoiAscii(std::string_view text)
{
    const long long value = Atoi64Ascii(text);
    // Clamped to int: "3000000000" gives INT_MAX.
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Skips past the "\n", so a final "\n" adds no empty last line.
        start = end + 1;
        // "a\r\nb\n" gives "a" and "b"; "\n\n" gives two empty lines.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

std::string CutUtf8(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t cut = maxBytes;
    // text[cut] is the first byte that would be dropped; stepping back over continuation bytes
    // (10xxxxxx) keeps a multi-byte character whole. Example: "é" (C3 A9) cut at 1 finds A9 there
    // and returns "".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

namespace {

// The bytes of the control character that starts at text[at]: 1 for C0 and DEL, 2 for a C1
// control in UTF-8 (C2 80 to C2 9F), 3 for U+2028 and U+2029 (E2 80 A8, E2 80 A9); 0 for none.
size_t ControlLength(std::string_view text, size_t at)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x20 || c == 0x7F)
        return 1;
    if (c == 0xC2 && at + 1 < text.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F)
        return 2;
    if (c == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9))
        return 3;
    return 0;
}

void AppendEscape(std::string& out, std::string_view control)
{
    static const char kHex[] = "0123456789abcdef";
    const auto lead = static_cast<unsigned char>(control.front());
    if (control.size() == 1) {
        switch (lead) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
        }
        // Other single-byte controls become "\x" and two hex digits: ESC (0x1B) gives "\x1b".
        const char escape[] = {'\\', 'x', kHex[lead >> 4], kHex[lead & 0xF]};
        out.append(escape, sizeof escape);
        return;
    }
    // The code point the UTF-8 sequence encodes.
    unsigned point = lead & (control.size() == 2 ? 0x1F : 0x0F);
    for (const char follow : control.substr(1))
        point = (point << 6) | (static_cast<unsigned char>(follow) & 0x3F);
    const char escape[] = {'\\', 'u', kHex[(point >> 12) & 0xF], kHex[(point >> 8) & 0xF], kHex[(point >> 4) & 0xF],
        kHex[point & 0xF]};
    out.append(escape, sizeof escape);
}

} // namespace

void AppendEscapedControls(std::string& out, std::string_view text)
{
    size_t shown = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t length = ControlLength(text, at);
        if (length == 0)
            continue;
        // Copies the run of plain text since the last escape in one append.
        out.append(text.substr(shown, at - shown));
        AppendEscape(out, text.substr(at, length));
        // Skips the rest of a multi-byte control so its trailing bytes are not looked at again.
        at += length - 1;
        shown = at + 1;
    }
    out.append(text.substr(shown));
}

std::string EscapeControls(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    AppendEscapedControls(shown, text);
    return shown;
}

} // namespace quillon
