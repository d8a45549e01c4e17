#pragma once
// The engine room of an archive being written: entries are handed over one after the other by the
// thread that reads the files, deflated (and encrypted) ahead by a pool of threads, and written in
// the order they were handed over by one writing thread. A small entry is deflated whole once it
// is closed; a large one streams through one worker chunk by chunk while it is still being read.
// Memory stays bounded: the reading thread waits while too many bytes or entries are in flight.
//
// A failure of the archive file (a full disk) is seen by the writing thread. It is raised to the
// reading thread at fixed points, so that the same archive fails at the same file on any machine:
// when the entry kEntriesAhead places after the failed one is opened, in a write of an entry large
// enough to stream, or at the finish.

#include "engine/zip/ZipRecords.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillon {

class CReplacementFile;

class CZipPacker {
public:
    // Entries handed over but not yet written, at most.
    static constexpr uint64_t kEntriesAhead = 256;
    // An entry that reaches this size streams; smaller ones are deflated whole.
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    // Bytes read but not yet written (before and after deflating), at most: the reading thread
    // waits beyond it.
    static constexpr size_t kBytesInFlight = size_t(64) << 20;
    // Emptied chunk buffers kept for reuse, at most.
    static constexpr size_t kSpareChunks = 8;
    // Small entries are handed to the workers in batches, and a worker takes a run of them at
    // once: with a hand-over per file, waking the threads costs more than deflating 4 KiB.
    static constexpr size_t kBatchBytes = 256 * 1024;
    static constexpr size_t kBatchEntries = 64;
    static constexpr size_t kWorkerBatchBytes = 64 * 1024;
    static constexpr size_t kWorkerBatchEntries = 16;

    // Writes into the file (which the caller commits or discards once this is finished or
    // stopped), encrypting every entry when there is a password. The path names the archive in
    // messages.
    CZipPacker(CReplacementFile& file, const std::string& archivePath, const std::optional<std::string>& password);
    // Stops without writing anything more.
    ~CZipPacker();
    CZipPacker(const CZipPacker&) = delete;
    CZipPacker& operator=(const CZipPacker&) = delete;

    // The entry's name, mode and time come from the record; its size, when known, decides whether
    // its local header makes room for 64-bit sizes. Raises CZipException for an earlier failure.
    void OpenEntry(const ZipEntryRecord& record, std::optional<uint64_t> expectedSize);
    void Write(const void* data, size_t size);
    void CloseEntry();
    // Waits for every entry to be written, then writes the central directory and the end records.
    void Finish();

private:
    struct Entry;
    struct Deflater;
    using Chunk = std::vector<uint8_t>;

    void Start();
    void Stop() noexcept;
    void Submit(Chunk chunk, bool last);
    // Hands the small entries closed since the last batch to the workers.
    void HandOverBatch();
    // Waits while the bytes would pass the limit of bytes in flight (with the lock held).
    void WaitForRoom(std::unique_lock<std::mutex>& lock, size_t bytes);
    [[noreturn]] void RaiseFailure();
    void Fail(uint64_t index, const std::string& message);
    void WorkerLoop();
    void WriterLoop();
    // Deflates (and encrypts) one chunk of the entry into output chunks; the last finishes it.
    // The reusable stream deflates whole entries, the scratch takes a streaming call's output.
    void Pack(Entry& entry, Chunk& input, bool last, Deflater& reusable, Chunk& scratch, std::vector<Chunk>& output);
    // Appends bytes to the archive, gathering small pieces into larger writes. FALSE with the
    // reason when the file refuses them.
    bool Put(const uint8_t* data, size_t size, std::string& reason);
    bool Flush(std::string& reason);

    CReplacementFile& m_file;
    const std::string m_strPath;
    const std::optional<std::string> m_password;

    std::mutex m_mutex;
    std::condition_variable m_workCv; // workers: an entry has input
    std::condition_variable m_writeCv; // writer: the first entry has output or is finished
    std::condition_variable m_readCv; // reading thread: bytes or entries were written
    std::deque<std::shared_ptr<Entry>> m_order; // handed over, not yet written
    std::deque<Entry*> m_ready; // closed or streaming entries with input for a worker
    std::shared_ptr<Entry> m_current; // the entry being read
    Chunk m_buffer; // the current entry's bytes not yet handed over
    std::vector<Chunk> m_spare; // emptied chunk buffers, kept for the next chunks
    std::vector<Entry*> m_batch; // closed small entries not yet handed over (the reading thread's)
    size_t m_batchBytes = 0;
    size_t m_inFlight = 0;
    uint64_t m_nextIndex = 0;
    uint64_t m_entriesDone = 0;
    bool m_bStopping = false;
    bool m_bFailed = false;
    uint64_t m_failedIndex = 0;
    std::string m_strFailure;
    std::vector<std::thread> m_workers;
    std::thread m_writer;

    // The writing thread's own (the reading thread's once it has finished).
    std::vector<uint8_t> m_gather;
    uint64_t m_offset = 0;
    std::string m_central;
    uint64_t m_entriesWritten = 0;
};

} // namespace quillon
