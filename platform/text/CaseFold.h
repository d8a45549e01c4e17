#pragma once
// Names as a destination that ignores case reads them: each character folded by the full Unicode
// case folding (utf8proc's), after its simple upper case, as the upper-case tables of exFAT and
// NTFS compare names. The fold is taken into a 64-bit key, not kept as text: two names that fold
// alike always share a key, two that do not may too, so a key only finds candidates and the file
// system tells them apart. Bytes that are no UTF-8 stay themselves: a name is never refused.

#include <cstdint>
#include <string_view>

namespace quillon {

// The key of an empty text: where CaseFoldKey starts.
constexpr uint64_t kCaseFoldStart = 0xcbf29ce484222325ull;

// The key of `start`'s text followed by text: CaseFoldKey(b, CaseFoldKey(a)) is the key of a + b
// wherever a ends on a whole character (a path's folder and its name), so a folder is folded once
// for its files.
uint64_t CaseFoldKey(std::string_view text, uint64_t start = kCaseFoldStart);

} // namespace quillon
