#include "engine/run/TargetPaths.h"

#include <algorithm>

namespace {

std::string WithSlashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

} // namespace

bool StaysUnderFolder(const std::string& folder, const std::string& path)
{
    std::string root = WithSlashes(folder);
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    const std::string target = WithSlashes(path);
    if (root.empty() || target.compare(0, root.size(), root) != 0)
        return false;
    if (target.size() > root.size() && target[root.size()] != '/')
        return false; // "/bk" is no folder of "/bkx/a"
    size_t start = root.size();
    while (start < target.size()) {
        const size_t slash = target.find('/', start + 1);
        const size_t end = slash == std::string::npos ? target.size() : slash;
        if (target.substr(start + 1, end - start - 1) == "..")
            return false;
        start = end;
    }
    return true;
}
