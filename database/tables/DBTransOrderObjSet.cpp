#include "database/tables/DBTransOrderObjSet.h"

#include "database/tables/DBScheduleObj.h"
#include "database/tables/DBTransformFilterSet.h"
#include "database/sqlite/SQLiteTransaction.h"
#include "database/sqlite/SqlText.h"
#include "model/core/Obj.h"
#include "platform/SecretProtector.h"
#include "platform/StrUtil.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const char kColumns[] =
    "ID,ID_Schedule,ID_LaunchOrder,FromType,FromName,FromURL,FromLogin,FromPWD,TransformType,"
    "ID_TransformFilter,TransformPWD,TransformFile,ToType,ToName,ToURL,ToLogin,ToPWD,"
    "DateScheduled,DatePerformed,Status,StatusDescription,Note";

// Collects the pairs of a filter text through the same attribute reader (and escapes) as the
// NODE mark-up, so a value written by FormatAttribute comes back as it was. An empty key ends
// the text.
class CFilterPairReader : public CObj {
public:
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

} // namespace

CDBTransOrderObjSet::CDBTransOrderObjSet(CSQLiteDatabase* database) : CDBObjSet(database)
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
    if (!RunLoad(kColumns, condition))
        return false;
    std::string passwordError;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBTransOrderObj>();
        m_query.PopInt(row->m_nID);
        m_query.PopInt(row->m_nID_Schedule);
        m_query.PopInt(row->m_nID_LaunchOrder);
        m_query.PopInt(row->m_nFromType);
        m_query.PopString(row->m_strFromName);
        m_query.PopString(row->m_strFromURL);
        m_query.PopString(row->m_strFromLogin);
        m_query.PopString(row->m_strFromPWD);
        m_query.PopInt(row->m_nTransformType);
        m_query.PopInt(row->m_nID_TransformFilter);
        m_query.PopString(row->m_strTransformPWD);
        m_query.PopString(row->m_strTransformFile);
        m_query.PopInt(row->m_nToType);
        m_query.PopString(row->m_strToName);
        m_query.PopString(row->m_strToURL);
        m_query.PopString(row->m_strToLogin);
        m_query.PopString(row->m_strToPWD);
        m_query.PopTime(row->m_tDateScheduled);
        m_query.PopTime(row->m_tDatePerformed);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);

        std::string* passwords[] = {&row->m_strFromPWD, &row->m_strTransformPWD,
                                    &row->m_strToPWD};
        for (std::string* password : passwords) {
            std::string plain, error;
            // A value that cannot be opened is never used as the password.
            if (!quillon::UnprotectSecret(*password, plain, error) && passwordError.empty())
                passwordError = quillon::StrFormat("Password of transfer order %d: %s",
                                                   row->m_nID, error.c_str());
            *password = std::move(plain);
        }
        AddTail(row.release());
    }

    bool ok = true;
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
            if (text != texts.end())
                row->m_strFilterText = std::move(text->second);
        }
    }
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

bool CDBTransOrderObjSet::ProtectPasswords(const CDBTransOrderObj& row, std::string stored[3])
{
    const std::string* plain[] = {&row.m_strFromPWD, &row.m_strTransformPWD, &row.m_strToPWD};
    for (int i = 0; i < 3; ++i) {
        std::string error;
        if (!ProtectOne(*plain[i], stored[i], error)) {
            m_query.Clear();
            SetErrorText("Can't protect the password: " + error);
            return false;
        }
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
    CDBTransOrderObj copy(row);
    std::string pwd[3];
    if (!ProtectPasswords(copy, pwd))
        return false;

    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( ID_Schedule,ID_LaunchOrder,FromType,FromName,FromURL,FromLogin,FromPWD,"
          "TransformType,ID_TransformFilter,TransformPWD,TransformFile,ToType,ToName,ToURL,"
          "ToLogin,ToPWD,DateScheduled,DatePerformed,Status,StatusDescription,Note  )  VALUES ( ";
    AppendSqlInt(m_query, copy.m_nID_Schedule);
    sql += " , ";
    AppendSqlInt(m_query, copy.m_nID_LaunchOrder);
    sql += " , ";
    AppendSqlInt(m_query, copy.m_nFromType);
    sql += " , " + SqlQuote(copy.m_strFromName) + " , " + SqlQuote(copy.m_strFromURL) + " , " +
           SqlQuote(copy.m_strFromLogin) + " , " + SqlQuote(pwd[0]) + " , ";
    AppendSqlInt(m_query, copy.m_nTransformType);
    sql += " , ";
    AppendSqlInt(m_query, copy.m_nID_TransformFilter);
    sql += " , " + SqlQuote(pwd[1]) + " , " + SqlQuote(copy.m_strTransformFile) + " , ";
    AppendSqlInt(m_query, copy.m_nToType);
    sql += " , " + SqlQuote(copy.m_strToName) + " , " + SqlQuote(copy.m_strToURL) + " , " +
           SqlQuote(copy.m_strToLogin) + " , " + SqlQuote(pwd[2]) + " , ";
    AppendSqlTime(m_query, copy.m_tDateScheduled);
    sql += " , ";
    AppendSqlTime(m_query, copy.m_tDatePerformed);
    sql += " , ";
    AppendSqlInt(m_query, copy.m_nStatus);
    sql += " , " + SqlQuote(copy.m_strStatusDescription) + " , " + SqlQuote(copy.m_strNote) +
           "  )";
    if (!m_query.Execute())
        return false;
    if (!GetMaxValue("ID", copy.m_nID))
        return false;
    return WriteFilters(copy);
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
    std::string pwd[3];
    if (!ProtectPasswords(row, pwd))
        return false;

    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET ID_Schedule = ";
    AppendSqlInt(m_query, row.m_nID_Schedule);
    sql += " , ID_LaunchOrder = ";
    AppendSqlInt(m_query, row.m_nID_LaunchOrder);
    sql += " , FromType = ";
    AppendSqlInt(m_query, row.m_nFromType);
    sql += " , FromName = " + SqlQuote(row.m_strFromName) +
           " , FromURL = " + SqlQuote(row.m_strFromURL) +
           " , FromLogin = " + SqlQuote(row.m_strFromLogin) + " , FromPWD = " + SqlQuote(pwd[0]) +
           " , TransformType = ";
    AppendSqlInt(m_query, row.m_nTransformType);
    sql += " , ID_TransformFilter = ";
    AppendSqlInt(m_query, row.m_nID_TransformFilter);
    sql += " , TransformPWD = " + SqlQuote(pwd[1]) +
           " , TransformFile = " + SqlQuote(row.m_strTransformFile) + " , ToType = ";
    AppendSqlInt(m_query, row.m_nToType);
    sql += " , ToName = " + SqlQuote(row.m_strToName) + " , ToURL = " + SqlQuote(row.m_strToURL) +
           " , ToLogin = " + SqlQuote(row.m_strToLogin) + " , ToPWD = " + SqlQuote(pwd[2]) +
           " , DateScheduled = ";
    AppendSqlTime(m_query, row.m_tDateScheduled);
    sql += " , DatePerformed = ";
    AppendSqlTime(m_query, row.m_tDatePerformed);
    sql += " , Status = ";
    AppendSqlInt(m_query, row.m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row.m_strStatusDescription) +
           " , Note = " + SqlQuote(row.m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row.m_nID);
    if (!m_query.Execute())
        return false;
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
