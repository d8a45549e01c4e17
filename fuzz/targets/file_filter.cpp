// The file filter's texts: its mark-up pairs and its exclude text. A filter read from pairs
// writes pairs that read back to the same filter; the extension list never holds an empty entry
// or a separator.

#include "FuzzSupport.h"
#include "model/location/FileFilter.h"
#include "model/location/FilePath.h"
#include "platform/files/FileInfo.h"

using quillon::fuzz::Printable;

namespace {

bool SameFilter(const CFileFilter& a, const CFileFilter& b)
{
    return a.GetIncludeSubFolders() == b.GetIncludeSubFolders()
        && a.GetShowFile() == b.GetShowFile() && a.GetExcludeText() == b.GetExcludeText()
        && a.GetExcludedFolders() == b.GetExcludedFolders();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = quillon::fuzz::AsText(data, size);

    CFileFilter read;
    read.ParseAttributes(text);
    std::string written;
    read.WriteAttributes(written);
    CFileFilter again;
    again.ParseAttributes(written);
    FUZZ_CHECK(SameFilter(read, again), "input: " + Printable(text) + "\nwritten: " + Printable(written));

    CFileFilter filter;
    filter.SetDefaults();
    filter.SetExcludeText(text);
    filter.SetExcludedFolders(read.GetExcludedFolders());
    for (const std::string& extension : filter.GetExcludedExtensions())
        FUZZ_CHECK(!extension.empty() && extension.find_first_of(" ;,\r\n") == std::string::npos,
            "input: " + Printable(text));

    // The text as a listing entry: a folder and a file of that path.
    quillon::FolderEntry entry;
    entry.fullPath = text;
    entry.isFolder = true;
    filter.IsExcluded(entry);
    entry.isFolder = false;
    filter.IsExcluded(entry);
    filter.IsExcludedFolder(CFilePath(text));
    return 0;
}
