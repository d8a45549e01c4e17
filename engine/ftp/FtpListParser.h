#pragma once
// Reads the lines of FTP folder listings: MLSD facts, the Unix "ls -l" form of LIST and the DOS
// form of IIS. One line parser for all three, telling them apart by their first field, so one
// table of real-world lines tests it. A line it cannot read is skipped, never guessed at.
//
// Times come back in seconds since 1970 UTC. MLSD times are UTC by definition; LIST times carry no
// zone and are read as UTC too, which is what most servers print by default.

#include "engine/ftp/FtpTransport.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

enum class FtpEntryKind { File, Folder, Link };

struct FtpListLine {
    std::string name;
    FtpEntryKind kind = FtpEntryKind::File;
    std::string linkTarget; // for a Unix link "a -> b", the b
    uint64_t size = 0;      // files only; folders and links give 0
    bool hasTime = false;
    int64_t modified = 0; // seconds since 1970 UTC
};

enum class FtpLineResult {
    Entry,    // a file, folder or link
    NoEntry,  // read but stands for no entry: "total 12", the "." facts of MLSD, a device
    Unparsed, // none of the known forms
};

// now (seconds since 1970 UTC) places Unix dates printed without a year: the latest such date
// that is not more than a day ahead of now.
FtpLineResult ParseFtpListLine(std::string_view line, int64_t now, FtpListLine& entry);

// FALSE for a name no listing entry may carry: empty, ".", "..", or holding "/", "\", CR, LF or
// NUL. Such a name could send a download outside its destination or a command to the server.
bool IsAcceptableListedName(std::string_view name);

// Reads a whole listing of the folder (lines ending in LF or CR LF) into entries, dropped names
// and the count of unparsed lines.
void ParseFtpListing(std::string_view text, const std::string& folder, int64_t now,
                     FtpListing& listing);

} // namespace quillon
