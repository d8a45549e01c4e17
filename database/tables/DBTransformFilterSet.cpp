#include "database/tables/DBTransformFilterSet.h"

#include "database/tables/DBTransOrderObj.h"
#include "database/sqlite/SqlText.h"
#include "model/core/Obj.h"

#include <memory>

CDBTransformFilterSet::CDBTransformFilterSet(CSQLiteDatabase* database) : CDBObjSet(database)
{
    m_strTableName = CDBTransformFilterSet::GetTableName();
}

CDBTransformFilterSet::~CDBTransformFilterSet() = default;

std::string CDBTransformFilterSet::GetTableName() const
{
    return "TransformFilter";
}

bool CDBTransformFilterSet::Load(const std::string& condition)
{
    if (!RunLoad("ID,ID_TransOrder,Key,Value,Status,StatusDescription,Note", condition))
        return false;
    while (m_query.HasResults()) {
        auto row = std::make_unique<CDBTransformFilter>();
        m_query.PopInt(row->m_nID);
        m_query.PopInt(row->m_nID_TransOrder);
        m_query.PopString(row->m_strKey);
        m_query.PopString(row->m_strValue);
        m_query.PopInt(row->m_nStatus);
        m_query.PopString(row->m_strStatusDescription);
        m_query.PopString(row->m_strNote);
        AddTail(row.release());
    }
    return true;
}

bool CDBTransformFilterSet::Insert(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBTransformFilter*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " INSERT INTO " + m_strTableName +
          " ( ID_TransOrder,Key,Value,Status,StatusDescription,Note  )  VALUES ( ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , " + SqlQuote(row->m_strKey) + " , " + SqlQuote(row->m_strValue) + " , ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , " + SqlQuote(row->m_strStatusDescription) + " , " + SqlQuote(row->m_strNote) +
           "  )";
    return m_query.Execute();
}

bool CDBTransformFilterSet::Update(const CDBObj& base)
{
    const auto* row = dynamic_cast<const CDBTransformFilter*>(&base);
    if (!row)
        return false;
    m_query.Clear();
    std::string& sql = m_query.SqlText();
    sql = " UPDATE " + m_strTableName + " SET ID_TransOrder = ";
    AppendSqlInt(m_query, row->m_nID_TransOrder);
    sql += " , Key = " + SqlQuote(row->m_strKey) + " , Value = " + SqlQuote(row->m_strValue) +
           " , Status = ";
    AppendSqlInt(m_query, row->m_nStatus);
    sql += " , StatusDescription = " + SqlQuote(row->m_strStatusDescription) +
           " , Note = " + SqlQuote(row->m_strNote) + "   WHERE ID = ";
    AppendSqlInt(m_query, row->m_nID);
    return m_query.Execute();
}

bool CDBTransformFilterSet::Delete(const CDBObj& row)
{
    return DeleteRow(row);
}

bool CDBTransformFilterSet::LoadForTransOrders(const std::string& idList)
{
    return Load("ID_TransOrder IN " + idList);
}

bool CDBTransformFilterSet::DeleteForTransOrder(const CDBTransOrderObj& order)
{
    m_query.Clear();
    m_query.SqlText() = " DELETE FROM " + m_strTableName + " WHERE ID_TransOrder = ";
    AppendSqlInt(m_query, order.m_nID);
    return m_query.Execute();
}

std::string CDBTransformFilterSet::GetFilterText(int transOrderID) const
{
    std::string text;
    for (const CDBObj* base : m_list) {
        const auto* row = dynamic_cast<const CDBTransformFilter*>(base);
        if (row && (transOrderID < 0 || row->m_nID_TransOrder == transOrderID))
            text += FormatAttribute(row->m_strKey, row->m_strValue);
    }
    return text;
}

std::unordered_map<int, std::string> CDBTransformFilterSet::GetFilterTexts() const
{
    std::unordered_map<int, std::string> texts;
    for (const CDBObj* base : m_list) {
        if (const auto* row = dynamic_cast<const CDBTransformFilter*>(base))
            texts[row->m_nID_TransOrder] += FormatAttribute(row->m_strKey, row->m_strValue);
    }
    return texts;
}

void CDBTransformFilterSet::CopyRowsFrom(const CDBTransformFilterSet& other)
{
    CopyRowsAs<CDBTransformFilter>(other);
}
