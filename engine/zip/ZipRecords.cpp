/*
 * Builds the byte strings of the ZIP records described by a ZipEntryRecord, each returned as a
 * std::string for the caller to append to the archive. Small helpers write little-endian integers,
 * clip values to classic fields and assemble the extra fields. The public functions combine them
 * into a local header, a data descriptor, a central record or the end records. Zip64 data is added
 * only when a value reaches kZip32Limit or kZip16Limit, or when the entry's local header was given
 * 64-bit room. The data descriptor and central record follow the same zip64Local choice as the
 * local header, so the three agree.
 */
#include "engine/zip/ZipRecords.h"

#include <algorithm>

namespace quillon {
namespace {

constexpr uint16_t kMethodDeflate = 8;
constexpr uint16_t kVersionClassic = 20; // deflate and the traditional encryption
constexpr uint16_t kVersionZip64 = 45;
constexpr uint16_t kMadeByUnix = 3 << 8;
constexpr uint16_t kExtraZip64 = 0x0001;
constexpr uint16_t kExtraTime = 0x5455;

// Writes the low 16 bits, least significant byte first, and drops any higher bits: 0x12345 becomes
// the bytes 0x45, 0x23.
void Put16(std::string& out, uint64_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint64_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}

void Put64(std::string& out, uint64_t value)
{
    Put32(out, value & 0xFFFFFFFFu);
    Put32(out, value >> 32);
}

// Meant for classic fields whose true value goes into a Zip64 field: anything at or above the
// limit is written as all ones, the marker readers look for.
uint64_t Clip32(uint64_t value)
{
    return std::min(value, kZip32Limit);
}

// The modification time as Unix seconds in 32 bits; readers take it as unsigned past 2038.
void PutTimeExtra(std::string& out, time_t time)
{
    Put16(out, kExtraTime);
    // Five bytes of data follow: the flag byte and the 32-bit time.
    Put16(out, 5);
    out.push_back(1); // the modification time only
    // Times before the Unix epoch are written as 0, and times past 32 unsigned bits as all ones,
    // instead of wrapping.
    Put32(out, static_cast<uint64_t>(std::clamp<int64_t>(time, 0, 0xFFFFFFFF)));
}

// The central record's Zip64 field: only the values whose classic field is all ones, in order.
std::string CentralZip64Extra(const ZipEntryRecord& entry)
{
    std::string values;
    // The order (size, compressed size, offset) is fixed. Each value is present exactly when
    // CentralRecord writes all ones in its classic field, so with zip64Local both sizes are
    // included even when they are small.
    if (entry.size >= kZip32Limit || entry.zip64Local)
        Put64(values, entry.size);
    if (entry.compressedSize >= kZip32Limit || entry.zip64Local)
        Put64(values, entry.compressedSize);
    if (entry.offset >= kZip32Limit)
        Put64(values, entry.offset);
    // With nothing to carry there is no Zip64 field, and CentralRecord keeps the classic version.
    // An entry with small sizes at offset 5 GiB gets a 12-byte field: the 4-byte header plus the
    // 8-byte offset.
    if (values.empty())
        return values;
    std::string extra;
    Put16(extra, kExtraZip64);
    Put16(extra, values.size());
    return extra + values;
}

void PutDosTime(std::string& out, time_t time)
{
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    ToDosTime(time, dosTime, dosDate);
    Put16(out, dosTime);
    Put16(out, dosDate);
}

} // namespace

void ToDosTime(time_t time, uint16_t& dosTime, uint16_t& dosDate)
{
    tm local {};
    // tm_year counts from 1900, so a year before 1980 falls back to the format's earliest moment,
    // as does a failing localtime_r.
    if (!localtime_r(&time, &local) || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1; // 1980-01-01
        return;
    }
    // The year field has 7 bits, so a tm_year above 207 is clamped to the last representable
    // second; seconds are stored halved, hence 29.
    if (local.tm_year > 80 + 127) {
        dosTime = (23 << 11) | (59 << 5) | 29;
        dosDate = (127 << 9) | (12 << 5) | 31;
        return;
    }
    // Seconds are kept in two-second steps: 13:45:31 gives (13 << 11) | (45 << 5) | 15 = 28079.
    dosTime = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    dosDate = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

bool NeedsUtf8Flag(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string LocalHeader(const ZipEntryRecord& entry)
{
    // With the descriptor flag, the CRC and sizes are not known yet when the header is written, so
    // they are written as zero and DataDescriptor carries them after the data.
    const bool descriptor = (entry.flags & kZipFlagDescriptor) != 0;
    std::string extra;
    // The 16-byte Zip64 field holds the size and then the compressed size; the classic fields
    // below then hold all ones.
    if (entry.zip64Local) {
        Put16(extra, kExtraZip64);
        Put16(extra, 16);
        Put64(extra, descriptor ? 0 : entry.size);
        Put64(extra, descriptor ? 0 : entry.compressedSize);
    }
    PutTimeExtra(extra, entry.time);

    std::string out;
    out.reserve(30 + entry.name.size() + extra.size());
    Put32(out, 0x04034b50);
    Put16(out, entry.zip64Local ? kVersionZip64 : kVersionClassic);
    Put16(out, entry.flags);
    Put16(out, kMethodDeflate);
    PutDosTime(out, entry.time);
    Put32(out, descriptor ? 0 : entry.crc);
    if (entry.zip64Local) {
        Put32(out, kZip32Limit);
        Put32(out, kZip32Limit);
    } else {
        Put32(out, descriptor ? 0 : entry.compressedSize);
        Put32(out, descriptor ? 0 : entry.size);
    }
    Put16(out, entry.name.size());
    Put16(out, extra.size());
    // The 30 fixed bytes reserved above come first, then the name, then the extra fields, whose
    // lengths were written just before.
    return out + entry.name + extra;
}

std::string DataDescriptor(const ZipEntryRecord& entry)
{
    std::string out;
    Put32(out, 0x08074b50);
    Put32(out, entry.crc);
    // The sizes are 64-bit exactly when the local header carried the Zip64 field.
    if (entry.zip64Local) {
        Put64(out, entry.compressedSize);
        Put64(out, entry.size);
    } else {
        Put32(out, entry.compressedSize);
        Put32(out, entry.size);
    }
    return out;
}

std::string CentralRecord(const ZipEntryRecord& entry)
{
    std::string extra = CentralZip64Extra(entry);
    // The version is taken before the time field is appended, since only a Zip64 field raises it
    // to kVersionZip64.
    const uint16_t version = extra.empty() ? kVersionClassic : kVersionZip64;
    PutTimeExtra(extra, entry.time);

    std::string out;
    out.reserve(46 + entry.name.size() + extra.size());
    Put32(out, 0x02014b50);
    // The upper byte marks the attributes as Unix ones, so the mode written below in the external
    // attributes is read as Unix type and permission bits.
    Put16(out, kMadeByUnix | version);
    Put16(out, version);
    Put16(out, entry.flags);
    Put16(out, kMethodDeflate);
    PutDosTime(out, entry.time);
    Put32(out, entry.crc);
    Put32(out, entry.zip64Local ? kZip32Limit : Clip32(entry.compressedSize));
    Put32(out, entry.zip64Local ? kZip32Limit : Clip32(entry.size));
    Put16(out, entry.name.size());
    Put16(out, extra.size());
    Put16(out, 0); // comment
    Put16(out, 0); // disk
    Put16(out, 0); // internal attributes
    // The mode goes in the high 16 bits of the external attributes; the low 16 stay zero.
    Put32(out, uint64_t(entry.mode) << 16);
    Put32(out, Clip32(entry.offset));
    return out + entry.name + extra;
}

std::string EndRecords(uint64_t entries, uint64_t directorySize, uint64_t directoryOffset)
{
    std::string out;
    // Any value that overflows its classic field brings in the Zip64 end record and its locator
    // ahead of the classic end record. With 70000 entries, for example, the classic record then
    // holds 0xFFFF for both counts.
    if (entries >= kZip16Limit || directorySize >= kZip32Limit || directoryOffset >= kZip32Limit) {
        // The Zip64 end record starts directly after the central directory, and the locator gives
        // that offset.
        const uint64_t recordOffset = directoryOffset + directorySize;
        Put32(out, 0x06064b50);
        // 44 is the record's 56 bytes minus the 12 taken by its signature and this size field.
        Put64(out, 44); // the record's size after this field
        Put16(out, kMadeByUnix | kVersionZip64);
        Put16(out, kVersionZip64);
        Put32(out, 0); // this disk
        Put32(out, 0); // the directory's disk
        Put64(out, entries);
        Put64(out, entries);
        Put64(out, directorySize);
        Put64(out, directoryOffset);
        Put32(out, 0x07064b50);
        Put32(out, 0); // the Zip64 end record's disk
        Put64(out, recordOffset);
        Put32(out, 1); // disks
    }
    Put32(out, 0x06054b50);
    // These two zeros are this disk and the directory's disk.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, std::min(entries, kZip16Limit));
    Put16(out, std::min(entries, kZip16Limit));
    Put32(out, Clip32(directorySize));
    Put32(out, Clip32(directoryOffset));
    Put16(out, 0); // comment
    return out;
}

} // namespace quillon
