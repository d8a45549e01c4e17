#include "engine/db/LogRowBatch.h"

#include "database/sqlite/SQLiteTransaction.h"
#include "database/tables/DBLogStatusSet.h"

#include <algorithm>
#include <span>

namespace quillon {

namespace {

// Rows a statement inserts at once: parsing one statement for many rows costs far less than one a
// row, and the statement stays far below the database's length limit.
constexpr size_t kRowsPerStatement = 128;

} // namespace

CLogRowBatch::CLogRowBatch(CSQLiteDatabase* database) : m_pDatabase(database) {}

void CLogRowBatch::Start()
{
    m_bStarted = true;
    // Rows are copied whole when a vector grows; room for a group is made once.
    m_waiting.reserve(kMaxGroupRows);
    m_strLoss.clear();
    m_bLostAny = false;
}

bool CLogRowBatch::Finish(std::string& error)
{
    const bool written = Flush(error);
    m_bStarted = false;
    std::vector<CDBLogStatus>().swap(m_waiting);
    return written;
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
    const auto now = std::chrono::steady_clock::now();
    if (m_waiting.empty())
        m_firstWaitingSince = now;
    m_waiting.push_back(row);
    if (m_waiting.size() < kMaxGroupRows && now - m_firstWaitingSince < kGroupWait)
        return true;
    return Flush(error);
}

bool CLogRowBatch::Flush(std::string& error)
{
    if (m_waiting.empty())
        return true;
    // Whatever happens, the group is done with: a group that failed is not tried again with the
    // next one, which would write its rows after later ones.
    struct Done {
        std::vector<CDBLogStatus>& rows;
        ~Done() { rows.clear(); }
    } done{m_waiting};
    const std::vector<CDBLogStatus>& group = m_waiting;
    CSQLiteTransaction transaction(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string reason;
    if (!transaction.Begin(reason))
        return Lost(reason, error);
    CDBLogStatusSet logs(m_pDatabase);
    std::string refused;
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
    if (!transaction.Commit(reason))
        return Lost(reason, error);
    if (!refused.empty())
        return Lost(refused, error);
    return true;
}

bool CLogRowBatch::Lost(const std::string& reason, std::string& error)
{
    error = reason;
    NoteLoss(reason);
    return false;
}

void CLogRowBatch::NoteLoss(const std::string& reason)
{
    if (m_strLoss.empty())
        m_strLoss = reason;
    m_bLostAny = true;
}

std::string CLogRowBatch::TakeLoss()
{
    std::string loss;
    loss.swap(m_strLoss);
    return loss;
}

} // namespace quillon
