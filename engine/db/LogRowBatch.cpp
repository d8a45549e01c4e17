#include "engine/db/LogRowBatch.h"

#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/tables/DBLogStatusSet.h"

#include <algorithm>
#include <memory>
#include <span>
#include <system_error>

namespace quillon {

namespace {

// Rows a statement inserts at once: parsing one statement for many rows costs far less than one a
// row, and the statement stays far below the database's length limit.
constexpr size_t kRowsPerStatement = 128;

} // namespace

CLogRowBatch::CLogRowBatch(CSQLiteDatabase* database) : m_pDatabase(database) {}

CLogRowBatch::~CLogRowBatch()
{
    StopTimer();
}

void CLogRowBatch::Start()
{
    StopTimer();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_bStarted = true;
    // Rows are copied whole when a vector grows; room for a group is made once.
    m_waiting.reserve(kMaxGroupRows);
    m_strLoss.clear();
    m_bLostAny = false;
    m_bStopTimer = false;
    // A connection without a file (none is ever opened so) has no path the timer could open.
    if (!m_pDatabase || m_pDatabase->GetPath().empty())
        return;
    try {
        m_timer = std::thread(&CLogRowBatch::KeepTime, this, m_pDatabase->GetPath());
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): the rows wait for the run's own writes.
    }
}

bool CLogRowBatch::Finish(std::string& error)
{
    StopTimer();
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const bool written = Flush(error);
    m_bStarted = false;
    std::vector<CDBLogStatus>().swap(m_waiting);
    return written;
}

void CLogRowBatch::StopTimer()
{
    if (!m_timer.joinable())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_bStopTimer = true;
        m_wake.notify_all();
    }
    m_timer.join();
}

size_t CLogRowBatch::GetWaitingCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_waiting.size();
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
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    if (m_waiting.empty()) {
        m_firstWaitingSince = now;
        m_wake.notify_all();
    }
    m_waiting.push_back(row);
    if (m_waiting.size() < kMaxGroupRows && now - m_firstWaitingSince < kGroupWait)
        return true;
    return Flush(error);
}

void CLogRowBatch::InsertGroup(CSQLiteDatabase* database, const std::vector<CDBLogStatus>& group,
    std::string& refused)
{
    CDBLogStatusSet logs(database);
    for (size_t first = 0; first < group.size(); first += kRowsPerStatement) {
        const std::span<const CDBLogStatus> rows(group.data() + first,
            std::min(kRowsPerStatement, group.size() - first));
        if (logs.InsertRows(rows))
            continue;
        // A statement that fails leaves none of its rows; row by row, only the refused ones stay
        // out, as when every row was written on its own.
        for (const CDBLogStatus& row : rows) {
            if (!logs.Insert(row) && refused.empty())
                refused = logs.GetErrorText();
        }
    }
}

bool CLogRowBatch::Flush(std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_waiting.empty())
        return true;
    // Whatever happens, the group is done with: a group that failed is not tried again with the
    // next one, which would write its rows after later ones.
    struct Done {
        std::vector<CDBLogStatus>& rows;
        ~Done() { rows.clear(); }
    } done{m_waiting};
    CSQLiteTransaction transaction(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string reason;
    if (!transaction.Begin(reason))
        return Lost(reason, error);
    std::string refused;
    InsertGroup(m_pDatabase, m_waiting, refused);
    if (!transaction.Commit(reason))
        return Lost(reason, error);
    if (!refused.empty())
        return Lost(refused, error);
    return true;
}

void CLogRowBatch::KeepTime(std::string path)
{
    // Opened at the first due group: most groups of a run are written by the run itself.
    std::unique_ptr<CSQLiteDatabase> own;
    std::unique_lock<std::recursive_mutex> lock(m_lock);
    while (!m_bStopTimer) {
        if (m_waiting.empty()) {
            m_wake.wait(lock);
            continue;
        }
        const auto due = m_firstWaitingSince + kGroupWait;
        if (std::chrono::steady_clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        if (!own)
            own = std::make_unique<CSQLiteDatabase>(path);
        WriteDue(*own);
    }
}

void CLogRowBatch::WriteDue(CSQLiteDatabase& own)
{
    CSQLiteTransaction transaction(&own, CSQLiteTransaction::LockMode::Immediate);
    std::string reason;
    std::string refused;
    if (own.IsOpen() && transaction.Begin(reason)) {
        InsertGroup(&own, m_waiting, refused);
        if (transaction.Commit(reason)) {
            m_waiting.clear();
            if (!refused.empty())
                NoteLoss(refused);
            return;
        }
    }
    // The group waits on, for the run's own write or the timer's next try a wait later.
    m_firstWaitingSince = std::chrono::steady_clock::now();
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
