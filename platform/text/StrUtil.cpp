/*
 * Locale-free text helpers: formatting into a string, ASCII case and white space, saturating
 * decimal parsing, line splitting, UTF-8-safe cutting and escaping of control characters.
 * AppendEscapedControls does the escaping: it skips eight plain bytes at a time through
 * MayHoldControl, tests the other bytes with kMayStartControl and ControlLength, and writes each
 * control through AppendEscape.
 */
#include "platform/text/StrUtil.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace quillon {

std::string StrFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measuring uses a copy of the arguments, since one pass uses up a va_list; a negative (error)
    // or zero count leaves the result empty.
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string result;
    if (needed > 0) {
        // One more byte for the NUL that vsnprintf writes, cut off after: "%d" of 42 needs 2,
        // writes "42\0" into 3 and keeps 2.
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
        // value * 10 - digit must stay at or above kMin. (kMin + digit) / 10 rounds toward zero,
        // so it is the least value that can take another digit; below it the result sticks at kMin
        // and parsing stops.
        if (value < (kMin + digit) / 10) {
            value = kMin;
            break;
        }
        value = value * 10 - digit;
    }
    // -kMin overflows, so a positive text that reached kMin, such as "9223372036854775808" or
    // longer, gives the largest value; text with no digits gives 0.
    if (!negative)
        return value == kMin ? std::numeric_limits<long long>::max() : -value;
    return value;
}

int AtoiAscii(std::string_view text)
{
    const long long value = Atoi64Ascii(text);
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
    // The loop ends at the text's end, so "a\n" gives one line, "a\n\nb" gives "a", "" and "b",
    // and empty text gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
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
    // text[maxBytes] exists because text is longer. Stepping back over continuation bytes lands on
    // the lead byte of the cut sequence, which is dropped whole: "aé" (61 C3 A9) cut at 2 gives
    // "a".
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

namespace {

// The bytes that may start a control character: C0, DEL, and the lead bytes of U+0080 to U+009F
// (C2) and of U+2028 and U+2029 (E2).
constexpr std::array<bool, 256> kMayStartControl = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 0x20; ++c)
        table[size_t(c)] = true;
    table[0x7F] = table[0xC2] = table[0xE2] = true;
    return table;
}();

// Whether any of the eight bytes is a C0 control, DEL or no ASCII (then each is looked at). A name
// is looked at for every line of a run, and most hold eight plain bytes after eight.
bool MayHoldControl(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // A byte below 0x20 borrows into its high bit when 0x20 is subtracted. ~word drops bytes whose
    // high bit was already set; word & kHighs catches those instead.
    const uint64_t below20 = (word - kOnes * 0x20) & ~word & kHighs;
    // DEL becomes a zero byte, found by the same borrow test with 0x01.
    const uint64_t notDel = word ^ (kOnes * 0x7F);
    const uint64_t del = (notDel - kOnes) & ~notDel & kHighs;
    return (below20 | del | (word & kHighs)) != 0;
}

// The bytes of the control character that starts at text[at]: 1 for C0 and DEL, 2 for a C1
// control in UTF-8 (C2 80 to C2 9F), 3 for U+2028 and U+2029 (E2 80 A8, E2 80 A9); 0 for none.
size_t ControlLength(std::string_view text, size_t at)
{
    const auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // Both sequences must lie whole in the text; one cut at its end is kept as it is.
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
    const char* const data = text.data();
    const size_t size = text.size();
    // shown is where the bytes not yet copied begin; plain runs are appended in one piece before
    // each escape and at the end.
    size_t shown = 0;
    size_t at = 0;
    while (at < size) {
        // A whole word is skipped only when none of its eight bytes can start a control. A flagged
        // word and a tail under eight bytes go one byte at a time.
        if (at + 8 <= size) {
            uint64_t word = 0;
            std::memcpy(&word, data + at, sizeof word);
            if (!MayHoldControl(word)) {
                at += sizeof word;
                continue;
            }
        }
        const size_t length = kMayStartControl[static_cast<unsigned char>(data[at])] ? ControlLength(text, at) : 0;
        if (length == 0) {
            ++at;
            continue;
        }
        out.append(data + shown, at - shown);
        AppendEscape(out, text.substr(at, length));
        at += length;
        shown = at;
    }
    out.append(data + shown, size - shown);
}

std::string EscapeControls(std::string_view text)
{
    std::string shown;
    // Escapes only lengthen the text, so its size is the least needed.
    shown.reserve(text.size());
    AppendEscapedControls(shown, text);
    return shown;
}

} // namespace quillon
