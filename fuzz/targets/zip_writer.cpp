// The archive writer fed random trees (names, sizes, contents, with or without a password), the
// result read back by libarchive, a reader we did not write. A tree whose names all unpack inside
// their folder gives an archive holding exactly those entries, in order, with their bytes, modes
// and times; a name that would leave the folder is refused, and then no file is left behind.

#include "FuzzSupport.h"
#include "engine/zip/ZipArchive.h"
#include "engine/zip/ZipException.h"
#include "engine/zip/ZipFileHeader.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <vector>

using quillon::fuzz::Printable;

namespace {

struct Entry {
    std::string name;
    std::string bytes;
    uint32_t mode = 0;
    time_t time = 0;
};

// Reads the input one byte at a time, zeros once it runs out.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::string Take(size_t count)
    {
        count = std::min(count, m_size - std::min(m_at, m_size));
        std::string text(reinterpret_cast<const char*>(m_data) + m_at, count);
        m_at += count;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Name pieces drawn from a small alphabet, so that unsafe names ("..", a leading "/", "//") and
// names outside ASCII come up often.
std::string Name(CInput& in)
{
    static const char* const kPieces[] = {"a", "b", "/", ".", "..", "ü", "日本", " ", "\\", "x.txt", "-"};
    std::string name;
    for (size_t count = in.Byte() % 8 + 1; count > 0; --count)
        name += kPieces[in.Byte() % (sizeof kPieces / sizeof kPieces[0])];
    return name;
}

std::vector<Entry> Tree(CInput& in)
{
    std::vector<Entry> entries;
    while (!in.Empty() && entries.size() < 64) {
        Entry entry;
        entry.name = Name(in);
        const uint8_t shape = in.Byte();
        const std::string seed = in.Take(in.Byte());
        // Now and then an entry large enough to stream through the packer in several chunks.
        size_t size = seed.size();
        if (shape & 0x80)
            size = static_cast<size_t>(in.Byte()) * 8209 + (shape & 0x40 ? 1 << 20 : 0);
        entry.bytes.reserve(size);
        for (size_t i = 0; entry.bytes.size() < size; ++i)
            entry.bytes += seed.empty() ? std::string(size, char(i)) : seed;
        entry.bytes.resize(size);
        entry.mode = S_IFREG | ((shape & 1) ? 0600 : 0644);
        // Up to 2035: past 2038 readers differ on the sign of the 32-bit time.
        entry.time = 315532800 + static_cast<time_t>(in.Byte()) * 86413 * 80;
        entries.push_back(std::move(entry));
    }
    return entries;
}

struct ReadFree {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

// Every entry read back through libarchive's reader of the central directory, in order.
std::vector<Entry> ReadBack(const std::string& path, const std::string& password, std::string& error)
{
    std::vector<Entry> entries;
    const std::unique_ptr<archive, ReadFree> reader(archive_read_new());
    archive_read_support_format_zip_seekable(reader.get());
    if (!password.empty())
        archive_read_add_passphrase(reader.get(), password.c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK) {
        error = archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "open failed";
        return entries;
    }
    archive_entry* item = nullptr;
    int result = ARCHIVE_OK;
    while ((result = archive_read_next_header(reader.get(), &item)) == ARCHIVE_OK) {
        Entry entry;
        const char* name = archive_entry_pathname_utf8(item);
        entry.name = name ? name : "";
        entry.mode = archive_entry_mode(item);
        entry.time = archive_entry_mtime(item);
        char buffer[65536];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            entry.bytes.append(buffer, static_cast<size_t>(got));
        if (got < 0) {
            error = entry.name + ": " + (archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "");
            return entries;
        }
        entries.push_back(std::move(entry));
    }
    if (result != ARCHIVE_EOF)
        error = archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "bad header";
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = quillon::fuzz::PrivateHome();
    static const std::string path = folder + "/t.zip";
    static const bool utf8 = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
    FUZZ_CHECK(utf8, "no C.UTF-8 locale");
    ::unlink(path.c_str());

    CInput in(data, size);
    const uint8_t flags = in.Byte();
    const std::string password = (flags & 1) ? "pw" + in.Take(flags >> 4) : std::string();
    const std::vector<Entry> tree = Tree(in);
    bool safe = password.find('\0') == std::string::npos;
    for (const Entry& entry : tree)
        safe = safe && IsSafeEntryName(entry.name);

    CZipArchive zip;
    try {
        zip.Create(path);
        if (!password.empty())
            zip.SetPassword(password);
        for (const Entry& entry : tree) {
            CZipFileHeader header;
            header.SetFileName(entry.name);
            header.SetSystemAttr(entry.mode);
            header.SetTime(entry.time);
            if (flags & 2)
                header.SetExpectedSize(entry.bytes.size());
            zip.OpenNewFile(header);
            // Blocks of changing sizes, as different callers write them.
            for (size_t at = 0, block = 1 + (flags & 0x0C) * 4096; at < entry.bytes.size(); at += block)
                zip.WriteNewFile(entry.bytes.data() + at, std::min(block, entry.bytes.size() - at));
            zip.CloseNewFile();
        }
        zip.Close();
    } catch (const CZipException& error) {
        FUZZ_CHECK(!safe, std::string("refused: ") + error.what());
        FUZZ_CHECK(::access(path.c_str(), F_OK) != 0, "a refused archive was left behind");
        return 0;
    }
    FUZZ_CHECK(safe, "an unsafe name or password was taken");

    // libarchive does not take an archive without entries for a ZIP: it is the end record alone.
    if (tree.empty()) {
        struct stat written {};
        FUZZ_CHECK(::stat(path.c_str(), &written) == 0 && written.st_size == 22, "an empty archive");
        return 0;
    }
    std::string error;
    const std::vector<Entry> back = ReadBack(path, password, error);
    FUZZ_CHECK(error.empty(), "read back: " + Printable(error));
    FUZZ_CHECK(back.size() == tree.size(),
        "entries: " + std::to_string(back.size()) + " of " + std::to_string(tree.size()));
    for (size_t i = 0; i < tree.size(); ++i) {
        const Entry& want = tree[i];
        const Entry& got = back[i];
        // libarchive reads a backslash in a name flagged UTF-8 as the separator other systems
        // take it for.
        std::string name = want.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        FUZZ_CHECK(got.name == want.name || got.name == name, "name " + Printable(got.name) + " for " + Printable(want.name));
        FUZZ_CHECK(got.bytes == want.bytes, "bytes of " + Printable(want.name) + ": "
            + std::to_string(got.bytes.size()) + " of " + std::to_string(want.bytes.size()));
        FUZZ_CHECK(got.mode == want.mode, "mode of " + Printable(want.name));
        FUZZ_CHECK(got.time == want.time, "time of " + Printable(want.name) + ": " + std::to_string(got.time)
            + " for " + std::to_string(want.time));
    }
    return 0;
}
