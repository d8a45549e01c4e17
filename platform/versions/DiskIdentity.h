#pragma once
// What names the disk a folder is on across plugs and mounts, for the journal of versions (see
// CVersionJournal): a record is settled only on the disk it was made on. The device number does
// not name a disk: two sticks plugged in turn into one port get the same device, and two shares
// mounted in turn at one folder the same anonymous one.
//
// A disk is named, in this order, by the UUID its file system reports (ext4, XFS, Btrfs; a tmpfs
// gets a random one at each mount), by the UUID or serial of the block device (or image file) it
// is mounted from (exFAT and FAT sticks, in the kernel or through FUSE: the links under
// /dev/disk/by-uuid, or the device read with libblkid), by the mount's source where that names a
// share (sshfs "user@host:/path", NFS "host:/export", CIFS "//server/share"), and otherwise by
// the mount itself (its id, unique while the system runs, with the boot's): such a disk is known
// again only while it stays mounted. Where none of these can be had, the disk has no name.

#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

struct DiskIdentity {
    // Empty: the disk cannot be told from another that takes its place.
    std::string name;
    // The file system keeps the numbers of its files as it stores them, the same after a remount
    // (ext4, XFS, Btrfs, tmpfs, F2FS, NFS); those served through FUSE (exFAT, FAT, SFTP shares)
    // number files as they are looked up, and FAT and exFAT in the kernel as they are read.
    bool numbered = false;
};

// The disk of the folder at names (relative to at, or at itself when folder is empty; at may be
// AT_FDCWD). Asked once per mount and process: later calls cost one statx while the mount table
// stays as it was.
DiskIdentity IdentifyDisk(int at, const char* folder);

// What tells a file apart from a later one that got its number on a disk that numbers its files:
// its number, the time it was made, and the generation the file system gave it (ext4, XFS, Btrfs,
// F2FS), each where the file system has it.
struct FileIdentity {
    uint64_t inode = 0;
    std::optional<uint64_t> birth; // nanoseconds since 1970
    std::optional<uint32_t> generation;
};
// The identity of the file fd is open on (not O_PATH); the generation only where numbered (it is
// not asked of a FUSE file system, which would pass the question on). FALSE when even the number
// cannot be had.
bool IdentifyFile(int fd, bool numbered, FileIdentity& identity);

} // namespace quillon
