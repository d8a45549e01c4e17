#include "engine/run/TargetPaths.h"

namespace {

bool IsSlash(char c)
{
    return c == '/' || c == '\\';
}

} // namespace

bool StaysUnderFolder(const std::string& folder, const std::string& path)
{
    // Read in place: this runs once for every file put, and a deep tree has many pieces.
    size_t rootSize = folder.size();
    while (rootSize > 0 && IsSlash(folder[rootSize - 1]))
        --rootSize;
    if (rootSize == 0 || path.size() < rootSize)
        return false;
    for (size_t i = 0; i < rootSize; ++i) {
        const char a = folder[i];
        const char b = path[i];
        if (a != b && !(IsSlash(a) && IsSlash(b)))
            return false;
    }
    if (path.size() > rootSize && !IsSlash(path[rootSize]))
        return false; // "/bk" is no folder of "/bkx/a"
    size_t start = rootSize;
    while (start < path.size()) {
        size_t end = start + 1;
        while (end < path.size() && !IsSlash(path[end]))
            ++end;
        if (end - start - 1 == 2 && path[start + 1] == '.' && path[start + 2] == '.')
            return false;
        start = end;
    }
    return true;
}
