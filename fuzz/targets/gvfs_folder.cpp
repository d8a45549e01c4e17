// The share resolver's reading of GVfs folder names and of the mount table's escapes.

#include "FuzzSupport.h"
#include "platform/desktop/ShareResolver.h"

using quillon::fuzz::Printable;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);
    quillon::ShareName name;
    if (quillon::ParseGvfsShareFolder(text, name)) {
        FUZZ_CHECK(quillon::IsValidShareComponent(name.server), Printable(text));
        FUZZ_CHECK(quillon::IsValidShareComponent(name.share), Printable(text));
        // The names go into a URL for the mounter; they must come back out of it as they were.
        const std::string url = quillon::ShareUrl(name);
        quillon::ShareName again;
        const std::string folder = "smb-share:server=" + url.substr(6, url.find('/', 6) - 6)
            + ",share=" + url.substr(url.find('/', 6) + 1);
        FUZZ_CHECK(quillon::ParseGvfsShareFolder(folder, again), Printable(folder));
        FUZZ_CHECK(again.server == name.server && again.share == name.share,
            Printable(text) + "\n" + Printable(folder));
    }
    FUZZ_CHECK(quillon::UnescapeMountField(text).size() <= text.size(), Printable(text));
    return 0;
}
