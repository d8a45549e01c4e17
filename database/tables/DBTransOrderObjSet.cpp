/*
 * Stores transfer orders in the TransOrder table, with two duties beyond the plain row set. The
 * three passwords are opened on load and protected on write. Each order's filter text is split
 * into TransformFilter rows on write and joined back on load. Insert, Update and Delete each run
 * through InOneTransaction, so an order and its filter rows change together, and every write goes
 * through a protected copy while the caller's row is left as it was.
 */
#include "database/tables/DBTransOrderObjSet.h"

#include "database/tables/DBScheduleObj.h"
#include "database/tables/DBTransformFilterSet.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/sqlite/SqlText.h"
#include "model/core/Obj.h"
#include "platform/desktop/SecretProtector.h"
#include "platform/text/StrUtil.h"

#include <array>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Collects the pairs of a filter text through the same attribute reader (and escapes) as the
// NODE mark-up, so a value written by FormatAttribute comes back as it was. An empty key ends
// the text.
class CFilterPairReader : public CObj {
public:
    // Once an empty key has been seen, every later pair is refused too, so pairs after it are
    // never collected.
    bool ReadAttribute(const std::string& key, const std::string& value) override
    {
        if (key.empty())
            m_bEnded = true;
        if (m_bEnded)
            return false;
        m_pairs.emplace_back(key, value);
        return true;
    }

    std::vector<std::pair<std::string, std::string>> m_pairs;
    bool m_bEnded = false;
};

// An empty password is left empty: there is nothing to hide, and a row without passwords can be
// written before the user has a key.
bool ProtectOne(const std::string& plain, std::string& stored, std::string& error)
{
    if (plain.empty()) {
        stored.clear();
        return true;
    }
    return quillon::ProtectSecret(plain, stored, error);
}

// The three password columns of a row.
std::array<std::string*, 3> PasswordsOf(CDBTransOrderObj& row)
{
    return {&row.m_strFromPWD, &row.m_strTransformPWD, &row.m_strToPWD};
}

} // namespace

CDBTransOrderObjSet::CDBTransOrderObjSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBTransOrderObjSet::GetTableName();
}

CDBTransOrderObjSet::~CDBTransOrderObjSet() = default;

std::string CDBTransOrderObjSet::GetTableName() const
{
    return "TransOrder";
}

bool CDBTransOrderObjSet::Load(const std::string& condition)
{
    if (!CDBRowSet::Load(condition))
        return false;
    std::string passwordError;
    // Every row and every password is tried, but only the first failure's text is kept, named by
    // its order's ID; the load goes on so the filter texts still arrive.
    for (CDBObj* base : m_list) {
        auto* row = static_cast<CDBTransOrderObj*>(base);
        for (std::string* password : PasswordsOf(*row)) {
            std::string plain, error;
            // A value that cannot be opened is never used as the password.
            if (!quillon::UnprotectSecret(*password, plain, error) && passwordError.empty())
                passwordError = quillon::StrFormat("Password of transfer order %d: %s",
                                                   row->m_nID, error.c_str());
            *password = std::move(plain);
        }
    }

    bool ok = true;
    // An empty set skips the filter query, which would otherwise read "ID_TransOrder IN () ". For
    // orders 4 and 9 the list is "(4,9) ".
    if (!IsEmpty()) {
        std::string idList = "(";
        bool first = true;
        for (const CDBObj* row : m_list) {
            if (!first)
                idList += ",";
            idList += IntToText(row->m_nID);
            first = false;
        }
        idList += ") ";

        CDBTransformFilterSet filters(GetDatabase());
        // A failed filter load answers FALSE at once, and its error replaces any password error.
        if (!filters.LoadForTransOrders(idList)) {
            SetErrorText(filters.GetErrorText());
            return false;
        }
        // Grouped once: a search through every filter row per order would make a long history
        // take minutes to load.
        std::unordered_map<int, std::string> texts = filters.GetFilterTexts();
        for (CDBObj* base : m_list) {
            auto* row = static_cast<CDBTransOrderObj*>(base);
            const auto text = texts.find(row->m_nID);
            // Orders with no filter rows keep the text they loaded with; each found text is moved
            // out of the map, which is not used again.
            if (text != texts.end())
                row->m_strFilterText = std::move(text->second);
        }
    }
    // The password error is reported last, after the filter texts are in place, so the rows are
    // complete even when the load answers FALSE.
    if (!passwordError.empty()) {
        SetErrorText(passwordError);
        ok = false;
    }
    return ok;
}

bool CDBTransOrderObjSet::LoadForSchedule(int scheduleID)
{
    return Load("ID_Schedule = " + IntToText(scheduleID));
}

bool CDBTransOrderObjSet::LoadForLaunchOrder(int launchOrderID)
{
    return Load("ID_LaunchOrder = " + IntToText(launchOrderID));
}

bool CDBTransOrderObjSet::ProtectPasswords(const CDBTransOrderObj& row,
                                           CDBTransOrderObj& stored)
{
    // The whole row is copied first, then each of the copy's three passwords is replaced by its
    // protected form; the first one that fails stops the copy with its error.
    stored = row;
    for (std::string* password : PasswordsOf(stored)) {
        std::string protectedText, error;
        if (!ProtectOne(*password, protectedText, error)) {
            m_query.Clear();
            SetErrorText("Can't protect the password: " + error);
            return false;
        }
        *password = std::move(protectedText);
    }
    return true;
}

bool CDBTransOrderObjSet::InOneTransaction(const std::function<bool()>& work)
{
    CSQLiteTransaction transaction(GetDatabase());
    std::string error;
    if (!transaction.Begin(error)) {
        SetErrorText(error);
        return false;
    }
    // Leaving without Commit rolls the group back.
    if (!work())
        return false;
    if (!transaction.Commit(error)) {
        SetErrorText(error);
        return false;
    }
    return true;
}

bool CDBTransOrderObjSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBTransOrderObj*>(&base);
    if (!row)
        return false;
    // The order and its filter rows land together or not at all, so a failure halfway leaves
    // no order without its filters and a retry cannot store the order twice.
    return InOneTransaction([&] { return InsertOrder(*row); });
}

bool CDBTransOrderObjSet::InsertOrder(const CDBTransOrderObj& row)
{
    CDBTransOrderObj stored;
    if (!ProtectPasswords(row, stored))
        return false;
    // The insert writes the protected copy, and the new ID goes onto that copy alone, so its
    // filter rows name the order just written.
    if (!CDBRowSet::Insert(stored))
        return false;
    stored.m_nID = GetInsertedID();
    return WriteFilters(stored);
}

bool CDBTransOrderObjSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBTransOrderObj*>(&base);
    if (!row)
        return false;
    return InOneTransaction([&] { return UpdateOrder(*row); });
}

bool CDBTransOrderObjSet::UpdateOrder(const CDBTransOrderObj& row)
{
    CDBTransOrderObj stored;
    if (!ProtectPasswords(row, stored))
        return false;
    if (!CDBRowSet::Update(stored))
        return false;
    // The filter rows are deleted and inserted anew from the row's current text, so a pair dropped
    // from the text leaves no row behind.
    return DeleteFilters(row) && WriteFilters(row);
}

bool CDBTransOrderObjSet::Delete(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBTransOrderObj*>(&base);
    if (!row)
        return false;
    return InOneTransaction([&] { return DeleteFilters(*row) && DeleteRow(*row); });
}

bool CDBTransOrderObjSet::DeleteForSchedule(const CDBScheduleObj& schedule)
{
    return InOneTransaction([&] {
        CSQLiteQuery filters(GetDatabase());
        // The filter rows are found through the schedule's orders, so they must go before
        // DeleteRowsOfSchedule removes those orders. Done the other way round, the subquery would
        // find nothing and the filter rows would stay.
        filters.SqlText() = " DELETE FROM TransformFilter WHERE ID_TransOrder IN (SELECT ID FROM "
            + m_strTableName + " WHERE ID_Schedule = ";
        AppendSqlInt(filters, schedule.m_nID);
        filters.SqlText() += ")";
        if (!filters.Execute()) {
            SetErrorText(filters.GetErrorText());
            return false;
        }
        return DeleteRowsOfSchedule(schedule.m_nID);
    });
}

bool CDBTransOrderObjSet::UpdatePerformed(const CDBTransOrderObj& row)
{
    return UpdateRowPerformed(row.m_nID, row.m_nStatus, row.m_strStatusDescription);
}

bool CDBTransOrderObjSet::DeleteFilters(const CDBTransOrderObj& row)
{
    CDBTransformFilterSet filters(GetDatabase());
    if (!filters.DeleteForTransOrder(row)) {
        SetErrorText(filters.GetErrorText());
        return false;
    }
    return true;
}

bool CDBTransOrderObjSet::WriteFilters(const CDBTransOrderObj& row)
{
    CFilterPairReader reader;
    // An empty filter text yields no pairs and so no filter rows. A failed insert stops at that
    // pair, and earlier pairs stay written unless a surrounding transaction rolls them back.
    reader.ParseAttributes(row.m_strFilterText);
    CDBTransformFilterSet filters(GetDatabase());
    for (const auto& [key, value] : reader.m_pairs) {
        CDBTransformFilter filter;
        filter.m_nID_TransOrder = row.m_nID;
        filter.m_strKey = key;
        filter.m_strValue = value;
        if (!filters.Insert(filter)) {
            SetErrorText(filters.GetErrorText());
            return false;
        }
    }
    return true;
}

void CDBTransOrderObjSet::CopyRowsFrom(const CDBTransOrderObjSet& other)
{
    CopyRowsAs<CDBTransOrderObj>(other);
}
