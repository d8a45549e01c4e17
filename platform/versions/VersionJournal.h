#pragma once
// The record of the named versions a run makes (see CReplacementFile), kept where the programs
// keep their own state. Where a file system stores no mark on a version (exFAT and FAT through
// FUSE, SFTP shares), the record is what proves that a file named like a version is one this
// program made, so that a version a run could not remove (the run killed, the stick pulled, the
// server gone) is removed by a later run into that folder, and no file of anybody else's.
//
// One file, shared by every program of the user (Parvelle and Korvath may run at once), lines
// appended under an open-file-description lock. A record is written before its version is made
// and kept locked by its writer while the version may still be placed or removed: an unlocked
// record is one whose writer is gone or gave up on it. Placed or removed, the record is closed.
// Each record names the disk its version is made on (see IdentifyDisk), so that only a clean-up on
// that disk settles it, and what the version is once it is made (its number, the time it was
// made, its generation), so that a later file given its number is not taken for it.
// The journal is flushed to the disk before a version is made whenever its last flush is half a
// second old or more, and at once for a version known to be left for a later run; a file of
// closed records is written anew (a temporary file renamed over it) once it has grown and no other
// program holds a record in it.

#include "platform/files/FileDescriptor.h"
#include "platform/versions/DiskIdentity.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillon {

class CVersionJournal {
public:
    // A record as a clean-up finds it: a version its writer left (the name in the folder asked
    // for), held by this journal until Settle.
    struct Leftover {
        uint64_t record = 0;
        std::string name;
        // The disk the version was made on (IdentifyDisk's name); empty in a record of an older
        // journal, which holds the device number instead.
        std::string disk;
        dev_t device = 0;
        // What the version was once made (its number only, in a record of an older journal).
        bool identified = false;
        FileIdentity file;
    };
    // How soon a record left for a later run must be on the disk.
    enum class Flush {
        kNow,     // a version known to be left there
        kWhenDue, // one that may be there: as every record, within half a second
    };

    CVersionJournal() = default;
    CVersionJournal(const CVersionJournal&) = delete;
    CVersionJournal& operator=(const CVersionJournal&) = delete;

    // The file the records are kept in (empty: none, and nothing is recorded). Made, with its
    // folder (private), at the first record.
    void SetPath(const std::string& path);

    // Records that a version is about to be made at path (an absolute path), in its folder
    // (folderFd, when it is held open; otherwise looked up by the path), with the disk that folder
    // is on. The record is kept until Close or Leave. 0 when nothing was recorded (no journal, a
    // relative path, a disk that has no name, a journal that cannot be written): that version has
    // no record, and nothing will remove it by one.
    uint64_t Record(const std::string& path, int folderFd = -1);
    // What the recorded version is, once made (fd: open on it; made: IdentifyFile's answer,
    // given the generation here where the disk numbers its files).
    void Identify(uint64_t record, int fd, FileIdentity made);
    // The version was placed or removed, or never made: the record goes.
    void Close(uint64_t record);
    // The version is there or may be (its removal failed, its create failed in a way that does not
    // say whether it made the file): the record stays for a later run, no longer held by this
    // writer.
    void Leave(uint64_t record, Flush flush = Flush::kNow);

    // The records of versions whose writers left them in the folder (its path, as the writers
    // named it), each taken (no other clean-up takes it meanwhile) until Settle says what became
    // of it.
    std::vector<Leftover> TakeLeftovers(const std::string& folderPath);
    // gone: the version is removed, or proved not to be there: the record goes. Otherwise it
    // stays for a later run.
    void Settle(uint64_t record, bool gone);

    // How often the journal was flushed to the disk.
    uint64_t GetFlushCount() const;

private:
    struct Held {
        off_t at = 0;
        size_t size = 0;
        bool numbered = false; // the version's disk numbers its files
    };
    struct Line;

    // With m_mutex held: the journal open (made, when create), the appends' lock taken and the
    // file's size in size; the journal written anew first when it has grown. FALSE when there is
    // no journal to use.
    bool BeginLocked(bool create, off_t& size);
    void EndLocked();
    bool OpenLocked(bool create);
    void ForgetLocked();
    bool ReadLocked(off_t size, std::vector<Line>& lines, std::string& text);
    void CompactLocked(off_t& size);
    // The records this process holds, by where their lines start.
    std::map<off_t, uint64_t> HeldByLineLocked() const;
    void FlushLocked();
    // Unlocks and forgets the record; closed writes its end first.
    void ReleaseLocked(uint64_t record, bool closed);

    mutable std::mutex m_mutex;
    std::string m_path;
    CUniqueFd m_fd;
    unsigned m_forks = ~0u; // the forks before m_fd was opened: a child made since opens its own
    std::unordered_map<uint64_t, Held> m_held;
    uint64_t m_next = 1;
    off_t m_compactAt = 0;
    std::chrono::steady_clock::time_point m_lastFlush {};
    uint64_t m_flushes = 0;
};

// The journal of this process: the one CReplacementFile records in and RemoveLeftoverVersions
// reads.
CVersionJournal& ProcessVersionJournal();
// Names the process's journal file. The programs name theirs beside their database at start.
void UseVersionJournal(const std::string& path);

} // namespace quillon
