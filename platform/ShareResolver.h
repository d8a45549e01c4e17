#pragma once
// Network share paths ("\\server\share\dir") have no meaning to the local file system; every file
// operation on one first asks this resolver for the local folder where the share is mounted.

#include <string>

namespace quillon {

// Maps a share path in its backslash form to an absolute local path. FALSE when the share is not
// known here: the caller then fails, and never uses the share text as a path of its own.
bool ResolveSharePath(const std::string& uncPath, std::string& localPath);

} // namespace quillon
