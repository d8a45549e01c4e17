#pragma once
// The TransformFilter table: the filter pairs of the transfer orders, one row per pair.

#include "database/sqlite/DBRowSet.h"
#include "database/tables/DBTransformFilter.h"

#include <string>
#include <unordered_map>

class CDBTransOrderObj;

class CDBTransformFilterSet : public CDBRowSet<CDBTransformFilter> {
public:
    explicit CDBTransformFilterSet(CSQLiteDatabase* database);
    ~CDBTransformFilterSet() override;

    std::string GetTableName() const override;

    // The pairs of the orders in the list text "(1,2,3) ".
    bool LoadForTransOrders(const std::string& idList);
    bool DeleteForTransOrder(const CDBTransOrderObj& order);
    // The loaded pairs of one order (all pairs for a negative ID) as " key='value' " texts.
    std::string GetFilterText(int transOrderID) const;
    // Every loaded order's text as GetFilterText gives it, made in one pass over the rows.
    std::unordered_map<int, std::string> GetFilterTexts() const;
    void CopyRowsFrom(const CDBTransformFilterSet& other);
};
