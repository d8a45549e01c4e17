#pragma once
// Test programs never mount a network share: a file share path that nothing resolves would make
// the resolver start "gio mount", which may reach the network. Every test executable that
// includes this header (any of its files) starts with a mounter that refuses at once, and a test
// that wants a mounter of its own installs it with ScopedShareMounter.

#include "platform/ShareResolver.h"

#include <string>
#include <utility>

inline bool RefuseShareMount(const std::string&, std::string& error)
{
    error = "mounting is off in tests";
    return false;
}

inline const bool g_shareMountsOffInTests = [] {
    quillon::SetShareMountLauncher(RefuseShareMount);
    return true;
}();

class ScopedShareMounter {
public:
    explicit ScopedShareMounter(quillon::ShareMountLauncher launcher)
    {
        quillon::SetShareMountLauncher(std::move(launcher));
    }
    ~ScopedShareMounter() { quillon::SetShareMountLauncher(RefuseShareMount); }
    ScopedShareMounter(const ScopedShareMounter&) = delete;
    ScopedShareMounter& operator=(const ScopedShareMounter&) = delete;
};
