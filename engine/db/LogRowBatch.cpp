#include "engine/db/LogRowBatch.h"

#include "database/sqlite/SQLiteTransaction.h"
#include "database/tables/DBLogStatusSet.h"

namespace quillon {

CLogRowBatch::CLogRowBatch(CSQLiteDatabase* database) : m_pDatabase(database) {}

void CLogRowBatch::Start()
{
    m_bStarted = true;
    m_strLoss.clear();
    m_bLostAny = false;
}

bool CLogRowBatch::Finish(std::string& error)
{
    const bool written = Flush(error);
    m_bStarted = false;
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
    // Taken out first: a group that fails is not tried again with the next one, which would
    // write its rows after later ones.
    std::vector<CDBLogStatus> group;
    group.swap(m_waiting);
    CSQLiteTransaction transaction(m_pDatabase, CSQLiteTransaction::LockMode::Immediate);
    std::string reason;
    if (!transaction.Begin(reason))
        return Lost(reason, error);
    CDBLogStatusSet logs(m_pDatabase);
    std::string refused;
    for (const CDBLogStatus& row : group) {
        if (!logs.Insert(row) && refused.empty())
            refused = logs.GetErrorText();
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
    if (m_strLoss.empty())
        m_strLoss = reason;
    m_bLostAny = true;
    return false;
}

std::string CLogRowBatch::TakeLoss()
{
    std::string loss;
    loss.swap(m_strLoss);
    return loss;
}

} // namespace quillon
