#pragma once
// One row of the LogStatus table: one event of the run log of a transfer order.

#include "database/sqlite/DBColumn.h"
#include "database/sqlite/DBObj.h"

#include <ctime>
#include <span>
#include <string>

class CDBLogStatus : public CDBObj {
public:
    CDBLogStatus();
    CDBLogStatus(const CDBLogStatus& other);
    CDBLogStatus& operator=(const CDBLogStatus& other) = default;
    ~CDBLogStatus() override;

    CDBLogStatus* CreateNew() const override;
    void Reset() override;
    void CopyFrom(const CObj& other) override;
    // "%s %5s %8s  %s %s": date, action, status text, source (filled with dots to the fill width
    // and followed by "->" when there is a destination) and destination.
    std::string GetDescription() const override;
    // Every column except ActionDescription.
    bool Equals(const CDBLogStatus& other) const;

    // The event code and its text.
    void SetStatus(int status);
    std::string GetActionText() const;

    // The columns after ID, in the table's order: what the set loads, inserts and updates.
    static std::span<const CDBColumn<CDBLogStatus>> Columns();

    // Columns, in the table's order (ID is CDBObj::m_nID).
    int m_nID_TransOrder = 0;
    time_t m_tDate = 0;
    int m_nPhase = 0;
    std::string m_strService;
    int m_nAction = 0;
    std::string m_strActionDescription;
    std::string m_strFromURL;
    std::string m_strToURL;
    int m_nStatus = 0;
    std::string m_strStatusDescription;
    std::string m_strNote;
    // Not a column: the width FromURL is filled to with dots in the description.
    int m_nFillWidth = 0;
};
