// The node archive image reader on any bytes. An image it loaded, once stored, loads whole and
// stores to the same bytes again.

#include "FuzzSupport.h"
#include "model/tree/MFCObjNode.h"
#include "model/tree/NodeArchive.h"

using quillon::fuzz::Printable;

namespace {

std::string Store(const CMFCObjNode& node)
{
    CNodeArchive archive;
    FUZZ_CHECK(node.Store(archive), "store failed: " + archive.GetError());
    return archive.GetBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CNodeArchive archive(quillon::fuzz::AsText(data, size));
    CMFCObjNode node;
    if (!node.Load(archive)) {
        FUZZ_CHECK(archive.Failed(), "a failed load left no error");
        return 0;
    }
    const std::string stored = Store(node);

    CNodeArchive again(stored);
    CMFCObjNode reloaded;
    FUZZ_CHECK(reloaded.Load(again), "reload failed: " + again.GetError());
    FUZZ_CHECK(again.AtEnd(), "the stored image has bytes the load left");
    FUZZ_CHECK(reloaded.CountNodes() == node.CountNodes(), "stored: " + Printable(stored));
    FUZZ_CHECK(Store(reloaded) == stored, "stored: " + Printable(stored));
    return 0;
}
