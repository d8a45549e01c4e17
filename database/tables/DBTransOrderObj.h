#pragma once
// One row of the TransOrder table: one transfer operation of a launch, with its source, its
// transform and its destination, and the filter pairs that travel with it in TransformFilter.
// Passwords are plain only in memory; the set stores them protected.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <ctime>
#include <span>
#include <string>

class CDBTransOrderObj : public CDBObj {
public:
    enum { StatusNone = 0, StatusPending = 1, StatusProcessing = 2, StatusProcessed = 3,
           StatusFail = 4 };

    CDBTransOrderObj();
    CDBTransOrderObj(const CDBTransOrderObj& other);
    CDBTransOrderObj& operator=(const CDBTransOrderObj& other) = default;
    ~CDBTransOrderObj() override;

    CDBTransOrderObj* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    // The operation, its status and both locations; never a password.
    std::string GetDescription() const override;
    // Every column except ID_LaunchOrder; the filter text is not compared.
    bool Equals(const CDBTransOrderObj& other) const;

    void SetStatus(int status);
    std::string GetStatusText() const;
    // "Copy", "Sync", "Compress", "Delete" for the set bits, in that order, run together.
    std::string GetTransformText() const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBTransOrderObj>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    int m_nID_Schedule = 0;
    int m_nID_LaunchOrder = 0;
    int m_nFromType = 0;
    std::string m_strFromName;
    std::string m_strFromURL;
    std::string m_strFromLogin;
    std::string m_strFromPWD;
    int m_nTransformType = 0;
    int m_nID_TransformFilter = 0;
    // Not a column: the filter pairs " key='value' " kept in the order's TransformFilter rows.
    std::string m_strFilterText;
    std::string m_strTransformPWD;
    std::string m_strTransformFile;
    int m_nToType = 0;
    std::string m_strToName;
    std::string m_strToURL;
    std::string m_strToLogin;
    std::string m_strToPWD;
    time_t m_tDateScheduled = 0;
    time_t m_tDatePerformed = 0;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
};
