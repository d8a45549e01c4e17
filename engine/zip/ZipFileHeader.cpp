#include "engine/zip/ZipFileHeader.h"

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos)
        return false;
    // "\" is an ordinary character of a Linux name but a separator to the readers of other systems.
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string piece = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
