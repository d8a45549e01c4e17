/*
 * Reads and deletes the TransformFilter rows of transfer orders and turns the loaded rows back
 * into filter texts, one FormatAttribute piece per row, for one order or for every order at once.
 */
#include "database/tables/DBTransformFilterSet.h"

#include "database/tables/DBTransOrderObj.h"
#include "database/sqlite/SqlText.h"
#include "model/core/Obj.h"

CDBTransformFilterSet::CDBTransformFilterSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBTransformFilterSet::GetTableName();
}

CDBTransformFilterSet::~CDBTransformFilterSet() = default;

std::string CDBTransformFilterSet::GetTableName() const
{
    return "TransformFilter";
}

bool CDBTransformFilterSet::LoadForTransOrders(const std::string& idList)
{
    // The list text is joined to the condition as it is, so "(4,9) " gives "ID_TransOrder IN (4,9)
    // ".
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
        // Pieces are appended in load order; a negative ID takes every row, whatever order it
        // belongs to.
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
