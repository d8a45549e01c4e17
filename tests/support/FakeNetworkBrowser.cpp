/*
 * Answers an enumeration from the listings table by the start's remote name, recording each asked
 * name in calls first, even when it fails.
 */
#include "support/FakeNetworkBrowser.h"

namespace quillon {

bool CFakeNetworkBrowser::Enumerate(const NetResource* start, std::vector<NetResource>& resources)
{
    resources.clear();
    const std::string key = start ? start->remoteName : std::string();
    calls.push_back(key);
    const auto found = listings.find(key);
    if (found == listings.end())
        return false;
    resources = found->second;
    return true;
}

} // namespace quillon
