#pragma once
// The byte layout of the ZIP records our writer puts out: local headers, data descriptors, central
// directory records and the end records. Zip64 fields appear only where a value does not fit the
// classic 32-bit (or 16-bit) field, so that readers that predate Zip64 open ordinary archives.

#include <cstdint>
#include <ctime>
#include <string>

namespace quillon {

// Values at or above this do not fit a classic field (all ones there means "see the Zip64 field").
constexpr uint64_t kZip32Limit = 0xFFFFFFFFu;
constexpr uint64_t kZip16Limit = 0xFFFFu;

constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagFastDeflate = 0x0004;
constexpr uint16_t kZipFlagDescriptor = 0x0008;
constexpr uint16_t kZipFlagUtf8 = 0x0800;

// What the records say about one entry.
struct ZipEntryRecord {
    std::string name; // UTF-8, "/" between pieces
    uint32_t mode = 0; // Unix type and permission bits
    time_t time = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0; // the encryption header included
    uint64_t size = 0;
    uint64_t offset = 0; // of the local header
    // The local header carries a Zip64 field (sizes that were not known when it was written and
    // might pass 4 GiB); the data descriptor then has 64-bit sizes.
    bool zip64Local = false;
};

// MS-DOS time and date words in local time, clamped to the years the format can hold.
void ToDosTime(time_t time, uint16_t& dosTime, uint16_t& dosDate);
// TRUE when the name holds a byte outside ASCII: only such names are flagged as UTF-8, the others
// read the same under any code page.
bool NeedsUtf8Flag(const std::string& name);

// The local header. With the descriptor flag its CRC and sizes are zero (all ones with zip64Local)
// and the data descriptor follows the data.
std::string LocalHeader(const ZipEntryRecord& entry);
std::string DataDescriptor(const ZipEntryRecord& entry);
std::string CentralRecord(const ZipEntryRecord& entry);
// The end of the archive: the Zip64 end record and its locator where the count, the directory's
// size or its offset does not fit the classic end record, then the classic end record.
std::string EndRecords(uint64_t entries, uint64_t directorySize, uint64_t directoryOffset);

} // namespace quillon
