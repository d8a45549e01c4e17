#pragma once
// File-system helpers every layer shares, so each rule (what a private folder is, how a whole file
// is read, where a link leads) lives in one place.

#include <string>

namespace quillon {

// Where a write to path lands: the path itself, or, when its last component is a symbolic link,
// the file the link chain leads to (relative targets taken from the link's folder). The target
// need not exist. A chain that does not end within 40 links gives the path as it is.
std::string FinalLinkTarget(const std::string& path);

} // namespace quillon
