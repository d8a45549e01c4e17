/*
 * Loads the log of one transfer order and renders all loaded rows as text in two passes. The first
 * pass finds the longest source; the second writes that width into each row before taking its
 * line, so the arrows line up.
 */
#include "database/tables/DBLogStatusSet.h"

#include "database/sqlite/SqlText.h"

#include <algorithm>

CDBLogStatusSet::CDBLogStatusSet(CSQLiteDatabase* database) : CDBRowSet(database)
{
    m_strTableName = CDBLogStatusSet::GetTableName();
}

CDBLogStatusSet::~CDBLogStatusSet() = default;

std::string CDBLogStatusSet::GetTableName() const
{
    return "LogStatus";
}

bool CDBLogStatusSet::LoadForTransOrder(int transOrderID)
{
    return Load("ID_TransOrder = " + IntToText(transOrderID));
}

std::string CDBLogStatusSet::GetText()
{
    size_t width = 0;
    // First pass: only the width is measured, and nothing is changed yet.
    for (const CDBObj* base : m_list) {
        if (const auto* row = dynamic_cast<const CDBLogStatus*>(base))
            width = std::max(width, row->m_strFromURL.size());
    }
    std::string text;
    for (CDBObj* base : m_list) {
        if (auto* row = dynamic_cast<CDBLogStatus*>(base)) {
            // The width is stored into the row itself, so after GetText each row keeps the padding
            // it was rendered with.
            row->m_nFillWidth = static_cast<int>(width);
            text += row->GetDescription();
        }
        // Each list entry ends a line, even one that is not a log row. The text ends with one more
        // empty line.
        text += "\r\n";
    }
    text += "\r\n";
    return text;
}

void CDBLogStatusSet::CopyRowsFrom(const CDBLogStatusSet& other)
{
    CopyRowsAs<CDBLogStatus>(other);
}
