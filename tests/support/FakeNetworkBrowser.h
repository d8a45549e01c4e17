#pragma once
// A network neighbourhood for tests.

#include "platform/desktop/NetworkBrowser.h"

#include <map>
#include <string>
#include <vector>

namespace quillon {

// For tests: answers from a table keyed by the start's remote name ("" for the whole network);
// a start not in the table fails. Installs itself while it lives and counts the calls.
class CFakeNetworkBrowser : public INetworkBrowser {
public:
    CFakeNetworkBrowser() { SetNetworkBrowser(this); }
    ~CFakeNetworkBrowser() override { SetNetworkBrowser(nullptr); }
    CFakeNetworkBrowser(const CFakeNetworkBrowser&) = delete;
    CFakeNetworkBrowser& operator=(const CFakeNetworkBrowser&) = delete;

    bool Enumerate(const NetResource* start, std::vector<NetResource>& resources) override;

    std::map<std::string, std::vector<NetResource>> listings;
    // The remote names asked for, in order ("" for the whole network).
    std::vector<std::string> calls;
};

} // namespace quillon
