#pragma once
// Small text helpers shared by every layer. Texts are UTF-8 in std::string; positions are bytes.
// Case folding and white space are ASCII-only, so the process locale never changes a result.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// printf-style formatting into a std::string (the C locale's formatting of integers and texts).
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The white space of the C runtime's isspace: blank, tab, CR, LF, vertical tab, form feed.
inline bool IsSpaceAscii(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// "/" or "\": a separator in the paths the programs are given (local paths and share paths).
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

inline char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The value of one hexadecimal digit, -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);

// Removes ASCII white space at both ends (UTF-8 continuation bytes are never white space).
std::string TrimAscii(std::string_view text);

// atoi without locale: optional white space, sign, decimal digits; anything else stops it.
// Out-of-range values saturate instead of overflowing.
int AtoiAscii(std::string_view text);
long long Atoi64Ascii(std::string_view text);

// The lines of a text that ends them with LF or CR LF, without their ends; a last line without an
// end counts, an LF at the very end starts no empty line. The views point into text.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text's first bytes up to maxBytes, never cut inside a UTF-8 sequence: the fixed text
// buffers of the programs' older forms held that many bytes.
std::string CutUtf8(std::string_view text, size_t maxBytes);

// A name as people read it where it is written as text (a log line, a row's text, a window): its
// control characters shown as escapes, so that no name starts a line of its own or steers the
// terminal that shows the log. LF, CR and tab read "\n", "\r" and "\t", the other C0 controls and
// DEL "\x1b" (two lower-case hex digits), the C1 controls U+0080 to U+009F where they are UTF-8,
// and the line and paragraph separators U+2028 and U+2029 that text widgets break lines at,
// "\u0085". Everything else stays byte for byte, bytes that are no UTF-8 included. A backslash
// stays too: share paths are written with them ("\\server\share"), and doubling them would make
// every such path hard to read; so "\n" in a shown name may also be its own backslash and "n" (the
// name itself is never changed, only shown). As nothing it writes is escaped again, showing a
// shown text changes nothing, and the layers that write and show a text may both do so.
std::string EscapeControls(std::string_view text);
// The same, appended to out.
void AppendEscapedControls(std::string& out, std::string_view text);

} // namespace quillon
