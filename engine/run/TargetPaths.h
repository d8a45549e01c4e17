#pragma once
// Where a transferred file may land: every target stays under the destination root. Names come
// from the source side (a folder listing, an FTP listing, an archive) and may hold ".." pieces or
// separators of another system; a target made from them must not leave the root.

#include <string>

// The detail, followed by the name, with which an unsafe target is refused (code 4).
constexpr const char* kUnsafeFileNameText = "Unsafe file name: ";

// TRUE when the path lies inside the folder by its text alone: it begins with the folder, and no
// piece after it is "..". "/" and "\" both separate pieces, since a share path keeps backslashes
// and a name from another system may carry either.
bool StaysUnderFolder(const std::string& folder, const std::string& path);
