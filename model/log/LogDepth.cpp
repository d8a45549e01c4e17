#include "model/log/LogDepth.h"

#include <atomic>

namespace {

// Atomic only so that a window thread may read it for a line while the run thread changes it.
std::atomic<int> g_logDepth{0};

} // namespace

int GetLogDepth()
{
    return g_logDepth.load(std::memory_order_relaxed);
}

void SetLogDepth(int depth)
{
    g_logDepth.store(depth, std::memory_order_relaxed);
}
