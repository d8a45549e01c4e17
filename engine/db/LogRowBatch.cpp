#include "engine/db/LogRowBatch.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/tables/DBLogStatusSet.h"

#include <system_error>

namespace quillon {

namespace {

// Writes the groups as one transaction on the connection through the set's inserts. FALSE when
// the transaction could not begin or commit (then none of their rows landed), with the reason;
// the first row refused inside a transaction that landed goes to refused.
bool WriteGroups(CSQLiteDatabase* database, CDBLogStatusSet& rows, const std::deque<std::vector<CDBLogStatus>>& groups,
    std::string& reason, std::string& refused)
{
    CSQLiteTransaction transaction(database, CSQLiteTransaction::LockMode::Immediate);
    if (!transaction.Begin(reason))
        return false;
    for (const auto& group : groups) {
        std::string first;
        if (!rows.InsertRows(group, first) && refused.empty())
            refused = first;
    }
    return transaction.Commit(reason);
}

} // namespace

CLogRowBatch::CLogRowBatch(CSQLiteDatabase* database) : m_pDatabase(database) {}

CLogRowBatch::~CLogRowBatch()
{
    StopWriter();
}

void CLogRowBatch::Start()
{
    StopWriter();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_bStarted = true;
    m_strLoss.clear();
    m_bLostAny = false;
    m_bStopWriter = false;
    m_bWriterFailing = false;
    m_runRows = std::make_unique<CDBLogStatusSet>(m_pDatabase);
    // A connection without a file (none is ever opened so) has no path the writer could open.
    if (!m_pDatabase || m_pDatabase->GetPath().empty())
        return;
    try {
        m_writer = std::thread(&CLogRowBatch::KeepWriting, this, m_pDatabase->GetPath());
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): the run writes its groups itself.
    }
}

bool CLogRowBatch::Finish(std::string& error)
{
    HaltWriter();
    bool written = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        written = FlushHeld(error);
        m_bStarted = false;
        // The run's memory goes with it, and its statements before its connection closes.
        Group().swap(m_waiting);
        std::deque<Group>().swap(m_handed);
        std::vector<Group>().swap(m_spare);
        m_runRows.reset();
    }
    // The writer's thread has ended meanwhile, closing its connection.
    StopWriter();
    return written;
}

void CLogRowBatch::StopWriter()
{
    if (!m_writer.joinable())
        return;
    HaltWriter();
    m_writer.join();
}

void CLogRowBatch::HaltWriter()
{
    Lock lock(m_lock);
    m_bStopWriter = true;
    m_wake.notify_all();
    WaitForWriter(lock);
}

CLogRowBatch::Lock CLogRowBatch::Hold()
{
    Lock lock(m_lock);
    WaitForWriter(lock);
    return lock;
}

void CLogRowBatch::WaitForWriter(Lock& lock)
{
    m_written.wait(lock, [this] { return !m_bWriting; });
}

bool CLogRowBatch::WriterTakes() const
{
    return m_writer.joinable() && !m_bStopWriter && !m_bWriterFailing;
}

size_t CLogRowBatch::GetWaitingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    size_t count = m_waiting.size();
    for (const Group& group : m_handed)
        count += group.size();
    return count;
}

void CLogRowBatch::HandOver()
{
    m_handed.push_back(std::move(m_waiting));
    m_waiting = Group();
    m_wake.notify_all();
}

void CLogRowBatch::MakeRoom()
{
    if (m_waiting.capacity() >= kMaxGroupRows)
        return;
    if (!m_spare.empty()) {
        m_waiting.swap(m_spare.back());
        m_spare.pop_back();
        // The rows of a group the writer wrote are freed here, on the thread that made them.
        m_waiting.clear();
    }
    m_waiting.reserve(kMaxGroupRows);
}

bool CLogRowBatch::Write(const CDBLogStatus& row, std::string& error)
{
    if (!m_bStarted) {
        CDBLogStatusSet logs(m_pDatabase);
        if (!logs.Insert(row)) {
            error = logs.GetErrorText();
            return false;
        }
        return true;
    }
    Lock lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    if (m_waiting.empty()) {
        MakeRoom();
        m_firstWaitingSince = now;
        m_wake.notify_all();
    }
    m_waiting.push_back(row);
    if (m_waiting.size() < kMaxGroupRows && now - m_firstWaitingSince < kGroupWait)
        return true;
    // Inside a transaction of the run's own connection the writer would wait for its lock of the
    // file: the group is written in that transaction, as when there is no writer.
    if (WriterTakes() && !(m_pDatabase && m_pDatabase->IsInTransaction())) {
        m_written.wait(lock, [this] { return m_handed.size() < kMaxHandedGroups || !WriterTakes(); });
        if (WriterTakes()) {
            HandOver();
            return true;
        }
    }
    WaitForWriter(lock);
    return FlushHeld(error);
}

bool CLogRowBatch::Flush(std::string& error)
{
    Lock lock(m_lock);
    WaitForWriter(lock);
    return FlushHeld(error);
}

bool CLogRowBatch::FlushHeld(std::string& error)
{
    if (!m_waiting.empty()) {
        m_handed.push_back(std::move(m_waiting));
        m_waiting = Group();
    }
    if (m_handed.empty())
        return true;
    // Whatever happens, the rows are done with: a group that failed is not tried again with the
    // next one, which would write its rows after later ones.
    std::deque<Group> groups;
    groups.swap(m_handed);
    if (!m_runRows)
        m_runRows = std::make_unique<CDBLogStatusSet>(m_pDatabase);
    std::string reason;
    std::string refused;
    if (!WriteGroups(m_pDatabase, *m_runRows, groups, reason, refused))
        return Lost(reason, error);
    if (!refused.empty())
        return Lost(refused, error);
    return true;
}

void CLogRowBatch::KeepWriting(std::string path)
{
    // Opened at the first group; the inserts after it, so they end before it closes.
    std::unique_ptr<CSQLiteDatabase> own;
    std::unique_ptr<CDBLogStatusSet> rows;
    Lock lock(m_lock);
    while (!m_bStopWriter) {
        const auto now = std::chrono::steady_clock::now();
        if (m_bWriterFailing && now < m_retryAt) {
            m_wake.wait_until(lock, m_retryAt);
            continue;
        }
        if (m_handed.empty()) {
            if (m_waiting.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto due = m_firstWaitingSince + kGroupWait;
            if (now < due) {
                m_wake.wait_until(lock, due);
                continue;
            }
            HandOver();
        }
        // Every group handed by now, in one transaction: a writer that fell behind a fast run
        // catches up with one commit's syncs, not one for each group.
        std::deque<Group> groups;
        groups.swap(m_handed);
        m_bWriting = true;
        lock.unlock();
        if (!own) {
            own = std::make_unique<CSQLiteDatabase>(path);
            rows = std::make_unique<CDBLogStatusSet>(own.get());
        }
        std::string reason;
        std::string refused;
        const bool landed = own->IsOpen() && WriteGroups(own.get(), *rows, groups, reason, refused);
        lock.lock();
        m_bWriting = false;
        m_bWriterFailing = !landed;
        if (landed) {
            if (!refused.empty())
                NoteLoss(refused);
            for (Group& group : groups)
                m_spare.push_back(std::move(group));
        } else {
            // The groups wait on, first in line and in their order, for the writer's next try a
            // wait later or for the run's own write.
            while (!groups.empty()) {
                m_handed.push_front(std::move(groups.back()));
                groups.pop_back();
            }
            m_retryAt = std::chrono::steady_clock::now() + kGroupWait;
        }
        m_written.notify_all();
    }
}

bool CLogRowBatch::Lost(const std::string& reason, std::string& error)
{
    error = reason;
    NoteLoss(reason);
    return false;
}

void CLogRowBatch::NoteLoss(const std::string& reason)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_strLoss.empty())
        m_strLoss = reason;
    m_bLostAny = true;
}

bool CLogRowBatch::LostAny() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_bLostAny;
}

std::string CLogRowBatch::TakeLoss()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::string loss;
    loss.swap(m_strLoss);
    return loss;
}

} // namespace quillon
