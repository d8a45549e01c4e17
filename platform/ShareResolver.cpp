#include "platform/ShareResolver.h"

namespace quillon {

// No share source is known yet: every share stays unresolved.
bool ResolveSharePath(const std::string&, std::string& localPath)
{
    localPath.clear();
    return false;
}

} // namespace quillon
