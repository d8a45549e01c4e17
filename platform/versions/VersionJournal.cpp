#include "platform/versions/VersionJournal.h"

#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace quillon {
namespace {

// A line of the journal (each appended after a line end of its own, see Record):
//   "+ <sum> <inode> <birth> <generation> <disk> <path>\n"
// the state first ('+': the version may be at the path; '-': closed), the sum of the disk's and the
// path's text as written (a line cut short or garbled by a crash never names a file), what the
// version is once it is made (its number and the time it was made, 16 hex digits each, the latter
// in nanoseconds since 1970, and its generation, 8; each '-' until then or where the disk has
// none), the disk it is made on (see IdentifyDisk) and its path, both with every control byte,
// DEL and '%' written as "%XX", and the disk's spaces too. A record is located by where its line
// starts; the state and what the version is are written in place.
//
// A journal of an earlier version of the programs holds lines of an older form, still read:
//   "+ <sum> <device> <inode> <path>\n"
// with the sum of the path's text, and the version's device and number (16 hex digits each). Its
// path starts right where the newer form's generation does, and the path is absolute: a '/'
// there tells the older form.
constexpr size_t kSumAt = 2;
constexpr size_t kSumSize = 8;
constexpr size_t kNumberSize = 16;
constexpr size_t kInodeAt = kSumAt + kSumSize + 1;
constexpr size_t kBirthAt = kInodeAt + kNumberSize + 1;
constexpr size_t kGenerationAt = kBirthAt + kNumberSize + 1;
constexpr size_t kGenerationSize = 8;
constexpr size_t kDiskAt = kGenerationAt + kGenerationSize + 1;
// The older form.
constexpr size_t kOlderDeviceAt = kInodeAt;
constexpr size_t kOlderInodeAt = kBirthAt;
constexpr size_t kOlderPathAt = kGenerationAt;

constexpr char kOpen = '+';
constexpr char kClosed = '-';

// The byte whose lock every program takes to append, read or write the journal anew: far beyond
// any line, so that it never meets the lock of a record.
constexpr off_t kAppendLockAt = off_t(1) << 62;
// The journal is written anew, its closed records dropped, once it holds this much (or twice
// what it kept the last time, when that is more).
constexpr off_t kCompactAt = 64 * 1024;
// A record is flushed to the disk before its version is made when the last flush is this old: the
// records of a run of many versions wait at most this long for theirs.
constexpr auto kFlushEvery = std::chrono::milliseconds(500);

uint32_t SumOf(const char* text, size_t size)
{
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        sum ^= static_cast<unsigned char>(text[i]);
        sum *= 16777619u;
    }
    return sum;
}

constexpr char kHex[] = "0123456789abcdef";

void PutHex(char* at, uint64_t value, size_t digits)
{
    for (size_t i = digits; i-- > 0; value >>= 4)
        at[i] = kHex[value & 0xf];
}

bool ReadHex(const char* at, size_t digits, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int digit = HexDigitValue(at[i]);
        if (digit < 0)
            return false;
        value = (value << 4) | uint64_t(digit);
    }
    return true;
}

// The path as the journal writes it: one line whatever bytes the names hold; with spaces, one word.
std::string Escaped(const std::string& path, bool spaces = false)
{
    std::string text;
    text.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '%' || (spaces && c == ' ')) {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xf];
        } else {
            text += c;
        }
    }
    return text;
}

bool Unescaped(const char* text, size_t size, std::string& path)
{
    path.clear();
    path.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        if (i + 2 >= size)
            return false;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        // No path holds a NUL: a line that names one is no record.
        if (high < 0 || low < 0 || high + low == 0)
            return false;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

// An absolute path with its repeated and final slashes taken out, as the records name folders;
// empty for a relative one, which no record holds.
std::string NormalPath(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return std::string();
    std::string normal;
    normal.reserve(path.size());
    for (const char c : path) {
        if (c != '/' || normal.empty() || normal.back() != '/')
            normal += c;
    }
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// Forks of the process: a child's journal is none of its parent's (see OpenLocked). Counted by the
// child itself, which is why a child that shares a parent's open of the journal knows it without
// asking the system at every record.
std::atomic<unsigned> g_forks{0};
std::once_flag g_countForks;

void CountFork()
{
    g_forks.fetch_add(1, std::memory_order_relaxed);
}

// The folder part of a recorded path ("/" for a name at the root), and where its name starts.
std::string FolderOf(const std::string& path, size_t& nameAt)
{
    const size_t slash = path.rfind('/');
    nameAt = slash + 1;
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool LockRange(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void Unlock(int fd, off_t start, off_t length)
{
    LockRange(fd, F_UNLCK, start, length, false);
}

// Whether another open of the file (another program's) holds a lock in the range: a record it
// still writes, or one a clean-up of its own has taken.
bool LockedElsewhere(int fd, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

bool WriteAt(int fd, const char* data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
        at += written;
    }
    return true;
}

} // namespace

struct CVersionJournal::Line {
    off_t at = 0;
    size_t size = 0; // with its line end
    char state = kClosed;
    std::string disk; // empty in a line of the older form
    uint64_t device = 0;
    bool identified = false;
    FileIdentity file;
    std::string path;
};

namespace {

// Reads the fields of a line (without its line end) of either form; FALSE for a line that is none.
bool ParseLine(const char* line, size_t size, std::string& disk, uint64_t& device, bool& identified,
    FileIdentity& file, std::string& path)
{
    uint64_t sum = 0;
    if (size <= kOlderPathAt || (line[0] != kOpen && line[0] != kClosed) || line[1] != ' ' || line[kInodeAt - 1] != ' '
        || line[kBirthAt - 1] != ' ' || line[kGenerationAt - 1] != ' ' || !ReadHex(line + kSumAt, kSumSize, sum))
        return false;
    if (line[kOlderPathAt] == '/') {
        if (sum != SumOf(line + kOlderPathAt, size - kOlderPathAt)
            || !Unescaped(line + kOlderPathAt, size - kOlderPathAt, path))
            return false;
        disk.clear();
        uint64_t inode = 0;
        identified = ReadHex(line + kOlderDeviceAt, kNumberSize, device)
            && ReadHex(line + kOlderInodeAt, kNumberSize, inode);
        file = FileIdentity();
        file.inode = inode;
        return true;
    }
    if (size <= kDiskAt || line[kDiskAt - 1] != ' ' || sum != SumOf(line + kDiskAt, size - kDiskAt))
        return false;
    const char* const diskEnd = static_cast<const char*>(std::memchr(line + kDiskAt, ' ', size - kDiskAt));
    if (!diskEnd || diskEnd == line + kDiskAt || !Unescaped(line + kDiskAt, size_t(diskEnd - line) - kDiskAt, disk))
        return false;
    const size_t pathAt = size_t(diskEnd - line) + 1;
    if (pathAt >= size || line[pathAt] != '/' || !Unescaped(line + pathAt, size - pathAt, path))
        return false;
    device = 0;
    file = FileIdentity();
    identified = ReadHex(line + kInodeAt, kNumberSize, file.inode);
    uint64_t birth = 0;
    if (identified && ReadHex(line + kBirthAt, kNumberSize, birth))
        file.birth = birth;
    uint64_t generation = 0;
    if (identified && ReadHex(line + kGenerationAt, kGenerationSize, generation))
        file.generation = uint32_t(generation);
    return true;
}

} // namespace

void CVersionJournal::SetPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (path == m_path)
        return;
    ForgetLocked();
    m_path = path;
}

void CVersionJournal::ForgetLocked()
{
    m_fd.Reset(-1);
    m_held.clear();
    m_compactAt = kCompactAt;
    // What was flushed was another file's.
    m_lastFlush = {};
}

bool CVersionJournal::OpenLocked(bool create)
{
    if (m_path.empty())
        return false;
    // A child made by fork shares the parent's open of the file, and with it the parent's locks:
    // it lets go of that open (the parent's locks stay the parent's) and opens the journal anew,
    // and the parent's records are none of its own.
    std::call_once(g_countForks, [] { ::pthread_atfork(nullptr, nullptr, CountFork); });
    if (m_forks != g_forks.load(std::memory_order_relaxed)) {
        ForgetLocked();
        m_forks = g_forks.load(std::memory_order_relaxed);
    }
    if (m_fd.IsOpen())
        return true;
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    if (create) {
        const size_t slash = m_path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            MakeFolderChain(m_path.substr(0, slash), FolderAccess::kPrivate);
        flags |= O_CREAT;
    }
    CUniqueFd fd(::open(m_path.c_str(), flags, 0600));
    struct stat file {};
    // The program's own file only: a journal names files to remove.
    if (!fd.IsOpen() || ::fstat(fd.Get(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid())
        return false;
    m_fd = std::move(fd);
    if (m_compactAt == 0)
        m_compactAt = kCompactAt;
    return true;
}

bool CVersionJournal::BeginLocked(bool create, off_t& size)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!OpenLocked(create) || !LockRange(m_fd.Get(), F_WRLCK, kAppendLockAt, 1, true))
            return false;
        struct stat file {};
        if (::fstat(m_fd.Get(), &file) != 0) {
            EndLocked();
            return false;
        }
        // Written anew by another program since it was opened (or removed): the records go on in
        // the file the path names now. None of this process's is held in the old one, or the
        // other program could not have written it anew.
        if (file.st_nlink == 0) {
            EndLocked();
            ForgetLocked();
            continue;
        }
        size = file.st_size;
        if (size >= m_compactAt)
            CompactLocked(size);
        return true;
    }
    return false;
}

void CVersionJournal::EndLocked()
{
    Unlock(m_fd.Get(), kAppendLockAt, 1);
}

bool CVersionJournal::ReadLocked(off_t size, std::vector<Line>& lines, std::string& text)
{
    lines.clear();
    text.assign(size_t(size), '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t read = ::pread(m_fd.Get(), text.data() + got, text.size() - got, off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        got += size_t(read);
    }
    text.resize(got);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break; // a line cut short
        const char* const line = text.data() + at;
        const size_t size = end - at;
        Line parsed;
        parsed.at = off_t(at);
        parsed.size = size + 1;
        at = end + 1;
        if (!ParseLine(line, size, parsed.disk, parsed.device, parsed.identified, parsed.file, parsed.path))
            continue;
        parsed.state = line[0];
        lines.push_back(std::move(parsed));
    }
    return true;
}

void CVersionJournal::CompactLocked(off_t& size)
{
    // Another program's record may be written in place at any time: the file is left as it is
    // while any is held, and tried again once it has grown some more.
    if (LockedElsewhere(m_fd.Get(), 0, kAppendLockAt)) {
        m_compactAt = size + kCompactAt / 4;
        return;
    }
    std::vector<Line> lines;
    std::string text;
    if (!ReadLocked(size, lines, text))
        return;
    const std::map<off_t, uint64_t> held = HeldByLineLocked();
    // The open records stay: this process's own, and those of writers that are gone.
    std::string kept;
    std::vector<std::pair<uint64_t, Held>> moved;
    for (const Line& line : lines) {
        if (line.state != kOpen)
            continue;
        if (const auto found = held.find(line.at); found != held.end())
            moved.push_back({found->second, Held{off_t(kept.size()), line.size}});
        kept.append(text, size_t(line.at), line.size);
    }
    // Written beside the journal and renamed over it, its records locked before the rename: no
    // program sees the new file without them, nor a file half written.
    const std::string temporary = m_path + ".new";
    CUniqueFd fresh(::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    bool written = fresh.IsOpen() && WriteAt(fresh.Get(), kept.data(), kept.size(), 0)
        && LockRange(fresh.Get(), F_WRLCK, kAppendLockAt, 1, false);
    for (size_t i = 0; written && i < moved.size(); ++i)
        written = LockRange(fresh.Get(), F_WRLCK, moved[i].second.at, off_t(moved[i].second.size), false);
    if (written && !kept.empty() && ::fdatasync(fresh.Get()) == 0)
        ++m_flushes;
    if (!written || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
        if (fresh.IsOpen())
            ::unlink(temporary.c_str());
        m_compactAt = size + kCompactAt / 4;
        return;
    }
    // Closing the old file lets go of its locks; the programs waiting there find it replaced. A
    // record of this process's that was not found in it (none is) would be no record from here.
    m_fd = std::move(fresh);
    m_held.clear();
    for (const auto& [record, line] : moved)
        m_held[record] = line;
    size = off_t(kept.size());
    m_compactAt = std::max<off_t>(kCompactAt, 2 * size);
}

std::map<off_t, uint64_t> CVersionJournal::HeldByLineLocked() const
{
    std::map<off_t, uint64_t> held;
    for (const auto& [record, line] : m_held)
        held.emplace(line.at, record);
    return held;
}

void CVersionJournal::FlushLocked()
{
    if (::fdatasync(m_fd.Get()) == 0) {
        ++m_flushes;
        m_lastFlush = std::chrono::steady_clock::now();
    }
}

uint64_t CVersionJournal::Record(const std::string& path, int folderFd)
{
    const std::string normal = NormalPath(path);
    if (normal.empty())
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_path.empty())
            return 0;
    }
    size_t nameAt = 0;
    const DiskIdentity disk =
        folderFd >= 0 ? IdentifyDisk(folderFd, "") : IdentifyDisk(AT_FDCWD, FolderOf(normal, nameAt).c_str());
    // A record of a disk that cannot be told from another could never be settled.
    if (disk.name.empty())
        return 0;
    const std::string named = Escaped(disk.name, true) + ' ' + Escaped(normal);
    // A line end first: a line cut short at the end of the file (by a crash of the machine) stays
    // one bad line of its own and takes no record with it.
    std::string line(1 + kDiskAt, '-');
    line[0] = '\n';
    line[1] = kOpen;
    line[2] = ' ';
    PutHex(line.data() + 1 + kSumAt, SumOf(named.data(), named.size()), kSumSize);
    for (const size_t space : {kInodeAt, kBirthAt, kGenerationAt, kDiskAt})
        line[space] = ' ';
    line += named;
    line += '\n';

    std::lock_guard<std::mutex> lock(m_mutex);
    off_t end = 0;
    if (!BeginLocked(true, end))
        return 0;
    const Held held{end + 1, line.size() - 1, disk.numbered};
    // Locked before the appends' lock is let go: no clean-up ever sees the record unheld.
    const bool recorded = WriteAt(m_fd.Get(), line.data(), line.size(), end)
        && LockRange(m_fd.Get(), F_WRLCK, held.at, off_t(held.size), false);
    if (!recorded) {
        // Nothing of the line stays: it is the last, and nobody appends meanwhile.
        (void)::ftruncate(m_fd.Get(), end);
        Unlock(m_fd.Get(), held.at, off_t(held.size));
    }
    EndLocked();
    if (!recorded)
        return 0;
    const uint64_t record = m_next++;
    m_held[record] = held;
    if (std::chrono::steady_clock::now() - m_lastFlush >= kFlushEvery)
        FlushLocked();
    return record;
}

void CVersionJournal::Identify(uint64_t record, int fd, FileIdentity file)
{
    if (record == 0)
        return;
    bool numbered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_held.find(record);
        if (found == m_held.end())
            return;
        numbered = found->second.numbered;
    }
    int generation = 0;
    if (numbered && !file.generation && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0)
        file.generation = uint32_t(generation);
    char identity[kDiskAt - kInodeAt - 1];
    std::memset(identity, '-', sizeof identity);
    PutHex(identity, file.inode, kNumberSize);
    identity[kBirthAt - kInodeAt - 1] = ' ';
    if (file.birth)
        PutHex(identity + kBirthAt - kInodeAt, *file.birth, kNumberSize);
    identity[kGenerationAt - kInodeAt - 1] = ' ';
    if (file.generation)
        PutHex(identity + kGenerationAt - kInodeAt, *file.generation, kGenerationSize);

    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_held.find(record);
    if (found == m_held.end() || m_forks != g_forks.load(std::memory_order_relaxed))
        return;
    WriteAt(m_fd.Get(), identity, sizeof identity, found->second.at + off_t(kInodeAt));
}

void CVersionJournal::ReleaseLocked(uint64_t record, bool closed)
{
    const auto found = m_held.find(record);
    if (found == m_held.end() || m_forks != g_forks.load(std::memory_order_relaxed))
        return;
    const Held held = found->second;
    m_held.erase(found);
    // Written while it is still locked: no other program writes the journal anew meanwhile.
    if (closed)
        WriteAt(m_fd.Get(), &kClosed, 1, held.at);
    Unlock(m_fd.Get(), held.at, off_t(held.size));
}

void CVersionJournal::Close(uint64_t record)
{
    if (record == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    ReleaseLocked(record, true);
}

void CVersionJournal::Leave(uint64_t record, Flush flush)
{
    if (record == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_held.count(record) == 0)
        return;
    ReleaseLocked(record, false);
    // A version known to be left behind: its record must outlive a crash of the machine.
    if (flush == Flush::kNow || std::chrono::steady_clock::now() - m_lastFlush >= kFlushEvery)
        FlushLocked();
}

std::vector<CVersionJournal::Leftover> CVersionJournal::TakeLeftovers(const std::string& folderPath)
{
    std::vector<Leftover> leftovers;
    const std::string folder = NormalPath(folderPath);
    if (folder.empty())
        return leftovers;
    std::lock_guard<std::mutex> lock(m_mutex);
    off_t size = 0;
    // No journal yet: nothing was ever recorded.
    if (!BeginLocked(false, size))
        return leftovers;
    std::vector<Line> lines;
    std::string text;
    if (size > 0 && ReadLocked(size, lines, text)) {
        const std::map<off_t, uint64_t> held = HeldByLineLocked();
        for (const Line& line : lines) {
            size_t nameAt = 0;
            if (line.state != kOpen || held.count(line.at) != 0 || FolderOf(line.path, nameAt) != folder)
                continue;
            // A record another program holds is one it still writes (or cleans up itself).
            if (!LockRange(m_fd.Get(), F_WRLCK, line.at, off_t(line.size), false))
                continue;
            Leftover leftover;
            leftover.record = m_next++;
            leftover.name = line.path.substr(nameAt);
            leftover.disk = line.disk;
            leftover.device = dev_t(line.device);
            leftover.identified = line.identified;
            leftover.file = line.file;
            m_held[leftover.record] = Held{line.at, line.size};
            leftovers.push_back(std::move(leftover));
        }
    }
    EndLocked();
    return leftovers;
}

void CVersionJournal::Settle(uint64_t record, bool gone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ReleaseLocked(record, gone);
}

uint64_t CVersionJournal::GetFlushCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flushes;
}

CVersionJournal& ProcessVersionJournal()
{
    // Never destroyed: a version may be discarded while the process ends.
    static CVersionJournal* const journal = new CVersionJournal;
    return *journal;
}

void UseVersionJournal(const std::string& path)
{
    ProcessVersionJournal().SetPath(path);
}

} // namespace quillon
