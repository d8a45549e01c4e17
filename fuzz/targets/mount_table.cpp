// The share resolver's reading of the mount table: the input is the table. Every share it takes
// from the table has valid names and an absolute folder.

#include "FuzzSupport.h"
#include "platform/desktop/ShareResolver.h"

#include <fstream>

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The private home has no share map and no GVfs mounts: the table is the only source.
    static const std::string table = [] {
        const std::string path = quillon::fuzz::PrivateHome() + "/mounts";
        quillon::SetMountTableForTesting(path);
        return path;
    }();
    const std::string text = quillon::fuzz::AsText(data, size);
    {
        std::ofstream out(table, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        FUZZ_CHECK(out.good(), "cannot write the mount table " + table);
    }
    for (const quillon::KnownShare& share : quillon::ListKnownShares()) {
        FUZZ_CHECK(share.source == quillon::ShareSource::kCifs, Printable(text));
        FUZZ_CHECK(quillon::IsValidShareComponent(share.name.server), Printable(text));
        FUZZ_CHECK(quillon::IsValidShareComponent(share.name.share), Printable(text));
        FUZZ_CHECK(!share.folder.empty() && share.folder.front() == '/', Printable(text));
    }
    return 0;
}
