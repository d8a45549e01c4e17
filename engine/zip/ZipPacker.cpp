#include "engine/zip/ZipPacker.h"

#include "engine/zip/ZipCrypto.h"
#include "engine/zip/ZipException.h"
#include "platform/versions/ReplacementFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

// Writes smaller than this are gathered; larger data goes out in pieces of this size, so a disk
// that fills is met in the entry whose bytes it refused.
constexpr size_t kWriteBytes = 64 * 1024;
// One streaming deflate call's output.
constexpr size_t kStreamOutBytes = 256 * 1024;
// A streaming entry announced smaller than this cannot pass 4 GiB once deflated and encrypted
// (deflate adds at most a few bytes per 16 KiB), so its local header needs no 64-bit sizes.
constexpr uint64_t kZip64Margin = uint64_t(0xF0000000u);

size_t WorkerCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<size_t>(cores, 1, 8);
}

} // namespace

// One zlib deflate stream at level 1, raw (the ZIP entry carries no zlib header).
struct CZipPacker::Deflater {
    z_stream stream {};
    bool ready = false;

    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    // A fresh stream: made once, reset for each entry after that.
    bool Begin()
    {
        if (ready)
            return deflateReset(&stream) == Z_OK;
        stream = z_stream {};
        ready = deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        return ready;
    }
};

struct CZipPacker::Entry {
    uint64_t index = 0;
    ZipEntryRecord record;
    uint16_t dosTime = 0;
    // Handed over in chunks while it is read; its header is written before its sizes are known.
    bool streaming = false;
    bool closed = false;
    bool queued = false;
    bool busy = false;
    bool finished = false;
    bool started = false; // its first byte is written
    std::deque<Chunk> input;
    std::deque<Chunk> output;
    // A streaming entry's state between its chunks.
    Deflater deflater;
    std::optional<CZipCrypto> crypto;
    bool headerMade = false;
};

CZipPacker::CZipPacker(CReplacementFile& file, const std::string& archivePath, const std::optional<std::string>& password)
    : m_file(file), m_strPath(archivePath), m_password(password)
{
}

CZipPacker::~CZipPacker()
{
    Stop();
}

void CZipPacker::Start()
{
    if (m_writer.joinable())
        return;
    m_gather.reserve(kWriteBytes);
    try {
        m_writer = std::thread([this] { WriterLoop(); });
        for (size_t i = WorkerCount(); i > 0; --i)
            m_workers.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error& error) {
        Stop();
        throw CZipException("Cannot write the archive " + m_strPath + ": " + error.what());
    }
}

void CZipPacker::Stop() noexcept
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_workCv.notify_all();
    m_writeCv.notify_all();
    m_readCv.notify_all();
    for (std::thread& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    m_workers.clear();
    if (m_writer.joinable())
        m_writer.join();
}

void CZipPacker::Fail(uint64_t index, const std::string& message)
{
    // Called with the lock held. The first failure is the one reported.
    if (m_bFailed)
        return;
    m_bFailed = true;
    m_failedIndex = index;
    m_strFailure = message;
    m_workCv.notify_all();
    m_writeCv.notify_all();
    m_readCv.notify_all();
}

void CZipPacker::RaiseFailure()
{
    throw CZipException(m_strFailure);
}

void CZipPacker::OpenEntry(const ZipEntryRecord& record, std::optional<uint64_t> expectedSize)
{
    if (m_current)
        CloseEntry();
    Start();
    auto entry = std::make_shared<Entry>();
    entry->record = record;
    entry->record.flags = kZipFlagFastDeflate;
    if (m_password)
        entry->record.flags |= kZipFlagEncrypted;
    if (NeedsUtf8Flag(record.name))
        entry->record.flags |= kZipFlagUtf8;
    uint16_t dosDate = 0;
    ToDosTime(record.time, entry->dosTime, dosDate);
    entry->record.zip64Local = !expectedSize || *expectedSize >= kZip64Margin;

    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t index = m_nextIndex;
    const auto roomAhead = [&] { return m_bStopping || index - m_entriesDone < kEntriesAhead; };
    if (!roomAhead()) {
        // The entries held back for a batch must go before this thread waits for them.
        lock.unlock();
        HandOverBatch();
        lock.lock();
        m_readCv.wait(lock, roomAhead);
    }
    // Raised only once the failed entry is this far behind, whatever the speed of the threads.
    if (m_bFailed && m_failedIndex + kEntriesAhead <= index)
        RaiseFailure();
    ++m_nextIndex;
    entry->index = index;
    m_order.push_back(entry);
    m_current = std::move(entry);
    lock.unlock();
    m_buffer.clear();
    if (expectedSize)
        m_buffer.reserve(static_cast<size_t>(std::min<uint64_t>(*expectedSize, kChunkBytes)));
}

void CZipPacker::Write(const void* data, size_t size)
{
    if (!m_current)
        throw CZipException("Cannot write into the archive " + m_strPath + ": no entry is open");
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const size_t room = kChunkBytes - m_buffer.size();
        const size_t take = std::min(room, size);
        m_buffer.insert(m_buffer.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        if (m_buffer.size() == kChunkBytes) {
            if (!m_current->streaming) {
                HandOverBatch();
                std::lock_guard<std::mutex> lock(m_mutex);
                m_current->streaming = true;
                m_current->record.flags |= kZipFlagDescriptor;
            }
            Chunk chunk;
            chunk.swap(m_buffer);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_spare.empty()) {
                    m_buffer = std::move(m_spare.back());
                    m_spare.pop_back();
                }
            }
            m_buffer.reserve(kChunkBytes);
            Submit(std::move(chunk), false);
        }
    }
}

void CZipPacker::CloseEntry()
{
    if (!m_current)
        return;
    Chunk chunk;
    chunk.swap(m_buffer);
    if (m_current->streaming) {
        Submit(std::move(chunk), true);
    } else {
        // No thread sees the entry before its batch is handed over.
        m_batchBytes += chunk.size();
        m_current->input.push_back(std::move(chunk));
        m_current->closed = true;
        m_batch.push_back(m_current.get());
        if (m_batchBytes >= kBatchBytes || m_batch.size() >= kBatchEntries)
            HandOverBatch();
    }
    m_current.reset();
}

void CZipPacker::WaitForRoom(std::unique_lock<std::mutex>& lock, size_t bytes)
{
    m_readCv.wait(lock, [&] { return m_bStopping || m_bFailed || m_inFlight == 0 || m_inFlight + bytes <= kBytesInFlight; });
    if (m_bStopping)
        throw CZipException("Cannot write into the archive " + m_strPath + ": it was given up");
}

void CZipPacker::HandOverBatch()
{
    if (m_batch.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitForRoom(lock, m_batchBytes);
    for (Entry* entry : m_batch) {
        // After a failure nothing more is packed; the entries only pass through to be counted.
        if (m_bFailed)
            entry->input.front().clear();
        m_inFlight += entry->input.front().size();
        entry->queued = true;
        m_ready.push_back(entry);
    }
    m_batch.clear();
    m_batchBytes = 0;
    m_workCv.notify_all();
}

void CZipPacker::Submit(Chunk chunk, bool last)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Entry& entry = *m_current;
    // A large entry is read for long: it need not go on after the archive failed.
    if (m_bFailed && !last)
        RaiseFailure();
    WaitForRoom(lock, chunk.size());
    if (m_bFailed)
        chunk.clear();
    m_inFlight += chunk.size();
    entry.input.push_back(std::move(chunk));
    entry.closed = last;
    if (!entry.busy && !entry.queued) {
        entry.queued = true;
        // The earliest entries first: the writer waits for them.
        m_ready.push_front(&entry);
        m_workCv.notify_one();
    }
}

void CZipPacker::WorkerLoop()
{
    struct Job {
        Entry* entry;
        Chunk input;
        bool last;
        std::vector<Chunk> output;
        std::string failure;
    };
    Deflater reusable;
    Chunk scratch;
    std::vector<Job> jobs;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workCv.wait(lock, [&] { return m_bStopping || !m_ready.empty(); });
        if (m_bStopping)
            return;
        // The next chunk of a streaming entry, or a run of small entries: one hand-over of the
        // lock for many small files.
        jobs.clear();
        size_t bytes = 0;
        while (!m_ready.empty() && bytes < kWorkerBatchBytes && jobs.size() < kWorkerBatchEntries) {
            Entry& entry = *m_ready.front();
            if (!jobs.empty() && entry.streaming)
                break;
            m_ready.pop_front();
            entry.queued = false;
            entry.busy = true;
            Chunk input = std::move(entry.input.front());
            entry.input.pop_front();
            bytes += input.size();
            const bool last = entry.closed && entry.input.empty();
            jobs.push_back(Job {&entry, std::move(input), last, {}, {}});
            if (entry.streaming)
                break;
        }
        if (!m_bFailed) {
            lock.unlock();
            for (Job& job : jobs) {
                try {
                    Pack(*job.entry, job.input, job.last, reusable, scratch, job.output);
                } catch (const std::exception& error) {
                    job.failure = error.what();
                    job.output.clear();
                }
            }
            lock.lock();
        }
        for (Job& job : jobs) {
            Entry& entry = *job.entry;
            if (!job.failure.empty())
                Fail(entry.index, "Cannot write " + entry.record.name + " into the archive " + m_strPath + ": " + job.failure);
            m_inFlight -= job.input.size();
            // A full chunk's buffer is used again for the next one: a fresh megabyte costs the
            // system a page fault per page.
            if (job.input.capacity() == kChunkBytes && m_spare.size() < kSpareChunks) {
                job.input.clear();
                m_spare.push_back(std::move(job.input));
            }
            if (!m_bFailed) {
                for (Chunk& piece : job.output) {
                    m_inFlight += piece.size();
                    entry.output.push_back(std::move(piece));
                }
            }
            if (job.last)
                entry.finished = true;
            entry.busy = false;
            // A streaming entry whose next chunk came meanwhile goes back in line, first.
            if (!entry.input.empty() && !entry.queued) {
                entry.queued = true;
                m_ready.push_front(&entry);
                m_workCv.notify_one();
            }
        }
        jobs.clear();
        m_readCv.notify_all();
        m_writeCv.notify_one();
    }
}

void CZipPacker::Pack(Entry& entry, Chunk& input, bool last, Deflater& reusable, Chunk& scratch, std::vector<Chunk>& output)
{
    ZipEntryRecord& record = entry.record;
    if (!entry.streaming) {
        // A whole entry: its CRC is known before its header is encrypted, as readers expect
        // without a data descriptor.
        record.crc = static_cast<uint32_t>(crc32_z(0, input.data(), input.size()));
        record.size = input.size();
        if (!reusable.Begin())
            throw std::runtime_error("the compressor could not be started");
        const size_t headerBytes = m_password ? CZipCrypto::kHeaderBytes : 0;
        Chunk packed(headerBytes + deflateBound(&reusable.stream, input.size()));
        z_stream& z = reusable.stream;
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.size());
        z.next_out = packed.data() + headerBytes;
        z.avail_out = static_cast<uInt>(packed.size() - headerBytes);
        if (deflate(&z, Z_FINISH) != Z_STREAM_END)
            throw std::runtime_error("the compressor failed");
        packed.resize(packed.size() - z.avail_out);
        if (m_password) {
            CZipCrypto crypto(*m_password);
            crypto.MakeHeader(static_cast<uint8_t>(record.crc >> 24), packed.data());
            crypto.Encrypt(packed.data() + headerBytes, packed.size() - headerBytes);
        }
        record.compressedSize = packed.size();
        const std::string header = LocalHeader(record);
        Chunk whole;
        whole.reserve(header.size() + packed.size());
        whole.insert(whole.end(), header.begin(), header.end());
        whole.insert(whole.end(), packed.begin(), packed.end());
        output.push_back(std::move(whole));
        return;
    }

    if (!entry.headerMade) {
        entry.headerMade = true;
        if (!entry.deflater.Begin())
            throw std::runtime_error("the compressor could not be started");
        const std::string header = LocalHeader(record);
        Chunk first(header.begin(), header.end());
        if (m_password) {
            // The CRC is not known yet: readers check the time's high byte instead.
            entry.crypto.emplace(*m_password);
            uint8_t encrypted[CZipCrypto::kHeaderBytes];
            entry.crypto->MakeHeader(static_cast<uint8_t>(entry.dosTime >> 8), encrypted);
            first.insert(first.end(), encrypted, encrypted + CZipCrypto::kHeaderBytes);
            record.compressedSize = CZipCrypto::kHeaderBytes;
        }
        output.push_back(std::move(first));
    }
    record.crc = static_cast<uint32_t>(crc32_z(record.crc, input.data(), input.size()));
    record.size += input.size();
    z_stream& z = entry.deflater.stream;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    scratch.resize(kStreamOutBytes);
    for (;;) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int result = deflate(&z, flush);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            throw std::runtime_error("the compressor failed");
        // Only what was made is kept: data that packs well leaves most of the scratch unused.
        const size_t made = scratch.size() - z.avail_out;
        if (made > 0) {
            Chunk piece(made);
            std::memcpy(piece.data(), scratch.data(), made);
            if (entry.crypto)
                entry.crypto->Encrypt(piece.data(), piece.size());
            record.compressedSize += piece.size();
            output.push_back(std::move(piece));
        }
        if (result == Z_STREAM_END || (!last && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    if (last) {
        if (!record.zip64Local && (record.size >= kZip32Limit || record.compressedSize >= kZip32Limit))
            throw std::runtime_error("the file grew past 4 GiB while it was packed");
        const std::string descriptor = DataDescriptor(record);
        output.emplace_back(descriptor.begin(), descriptor.end());
    }
}

bool CZipPacker::Flush(std::string& reason)
{
    if (m_gather.empty())
        return true;
    const bool written = m_file.Write(m_gather.data(), m_gather.size(), reason);
    m_gather.clear();
    return written;
}

bool CZipPacker::Put(const uint8_t* data, size_t size, std::string& reason)
{
    if (m_gather.size() + size <= kWriteBytes) {
        m_gather.insert(m_gather.end(), data, data + size);
        m_offset += size;
        return true;
    }
    if (!Flush(reason))
        return false;
    while (size >= kWriteBytes) {
        if (!m_file.Write(data, kWriteBytes, reason))
            return false;
        data += kWriteBytes;
        size -= kWriteBytes;
        m_offset += kWriteBytes;
    }
    m_gather.insert(m_gather.end(), data, data + size);
    m_offset += size;
    return true;
}

void CZipPacker::WriterLoop()
{
    struct Taken {
        Entry* entry;
        std::vector<Chunk> pieces;
        bool finished;
    };
    std::vector<Taken> taken;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_writeCv.wait(lock, [&] {
            return m_bStopping || (!m_order.empty() && (!m_order.front()->output.empty() || m_order.front()->finished));
        });
        if (m_bStopping)
            return;
        // Every entry ready from the front, up to the first one still being packed.
        taken.clear();
        size_t bytes = 0;
        size_t finished = 0;
        for (const std::shared_ptr<Entry>& entry : m_order) {
            if ((entry->output.empty() && !entry->finished) || taken.size() >= kEntriesAhead)
                break;
            Taken item {entry.get(), {}, entry->finished};
            for (Chunk& piece : entry->output) {
                bytes += piece.size();
                item.pieces.push_back(std::move(piece));
            }
            entry->output.clear();
            taken.push_back(std::move(item));
            if (!entry->finished)
                break;
            ++finished;
        }
        bool failed = m_bFailed;
        lock.unlock();
        std::string reason;
        const Entry* refused = nullptr;
        for (Taken& item : taken) {
            if (failed)
                break;
            Entry& entry = *item.entry;
            if (!entry.started) {
                entry.started = true;
                entry.record.offset = m_offset;
            }
            // Nothing may leave the thread: memory running out fails the archive like a full disk.
            try {
                for (const Chunk& piece : item.pieces) {
                    if (!Put(piece.data(), piece.size(), reason)) {
                        failed = true;
                        break;
                    }
                }
                if (!failed && item.finished)
                    m_central += CentralRecord(entry.record);
            } catch (const std::exception& error) {
                failed = true;
                reason = error.what();
            }
            if (failed)
                refused = &entry;
        }
        taken.clear();
        lock.lock();
        if (refused)
            Fail(refused->index, "Cannot write " + refused->record.name + " into the archive " + m_strPath + ": " + reason);
        m_inFlight -= bytes;
        for (; finished > 0; --finished) {
            ++m_entriesDone;
            if (!m_bFailed)
                ++m_entriesWritten;
            m_order.pop_front();
        }
        m_readCv.notify_all();
    }
}

void CZipPacker::Finish()
{
    CloseEntry();
    HandOverBatch();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_readCv.wait(lock, [&] { return m_bStopping || m_order.empty(); });
        if (m_bFailed)
            RaiseFailure();
    }
    // Nothing is left for the threads; what follows is this thread's alone.
    Stop();
    const std::string what = "Cannot finish the archive " + m_strPath + ": ";
    if (m_bFailed)
        RaiseFailure();
    const uint64_t directoryOffset = m_offset;
    const std::string end = EndRecords(m_entriesWritten, m_central.size(), directoryOffset);
    std::string reason;
    if (!Put(reinterpret_cast<const uint8_t*>(m_central.data()), m_central.size(), reason)
        || !Put(reinterpret_cast<const uint8_t*>(end.data()), end.size(), reason) || !Flush(reason))
        throw CZipException(what + reason);
}

} // namespace quillon
