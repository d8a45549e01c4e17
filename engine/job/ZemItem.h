#pragma once
// One transfer operation: the flat form of a path through the job tree (solution, project and job
// names, source point, transform, destination point and the source's schedule row), identified by
// the GUID of its destination node, kept in the object's text. An item copies everything it needs;
// later changes to the tree reach it only when it is rebuilt. It writes no mark-up of its own.

#include "database/tables/DBScheduleObj.h"
#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "model/core/Obj.h"

#include <cstdint>
#include <string>

class CZemNode;

class CZemItem : public CObj {
public:
    // Flag bits.
    enum : uint32_t { kDisabled = 1 };

    // The reset state.
    CZemItem();
    CZemItem(const CZemItem& other);
    CZemItem& operator=(const CZemItem& other);
    explicit CZemItem(const CZemNode& node);
    // Copies of the three; everything else as after construction.
    CZemItem(const CTansPoint& from, const CTansform& transform, const CTansPoint& to);
    ~CZemItem() override;

    CObj* CreateNew() const override;
    // Object fields, flags and names cleared; points, transform and schedule reset.
    void Reset() override;
    // "My Solution", "My Project", "Trans", flags 0, Folder points and a Simple Copy transform;
    // the schedule stays.
    void SetDefaults() override;
    void CopyFrom(const CObj& other) override;

    // Fills the item from the node and its ancestors, starting at the level of the node's kind.
    void SetFromNode(const CZemNode& node);
    void SetDisabled(bool disabled);
    bool IsDisabled() const { return (m_nFlags & kDisabled) != 0; }
    CFtpLoginInfo GetFromLogin() const { return m_fromPoint.GetLoginInfo(); }
    CFtpLoginInfo GetToLogin() const { return m_toPoint.GetLoginInfo(); }
    // TRUE when either point has a blank location; such items are left out of the lists.
    bool IsIncomplete() const;
    // "<kind>: To '<destination>' From '<source>'".
    std::string GetTitle() const;
    // Four CR LF lines: operation, source, transform, destination.
    std::string GetDescription() const;

    // The GUID text of the destination node.
    const std::string& GetId() const { return m_strText; }
    void SetId(const std::string& id) { m_strText = id; }
    const std::string& GetSolutionName() const { return m_strSolutionName; }
    void SetSolutionName(const std::string& name) { m_strSolutionName = name; }
    const std::string& GetProjectName() const { return m_strProjectName; }
    void SetProjectName(const std::string& name) { m_strProjectName = name; }
    const std::string& GetJobName() const { return m_strJobName; }
    void SetJobName(const std::string& name) { m_strJobName = name; }
    uint32_t GetFlags() const { return m_nFlags; }
    void SetFlags(uint32_t flags) { m_nFlags = flags; }

    CTansPoint& GetFromPoint() { return m_fromPoint; }
    const CTansPoint& GetFromPoint() const { return m_fromPoint; }
    CTansform& GetTransform() { return m_transform; }
    const CTansform& GetTransform() const { return m_transform; }
    CTansPoint& GetToPoint() { return m_toPoint; }
    const CTansPoint& GetToPoint() const { return m_toPoint; }
    CDBScheduleObj& GetSchedule() { return m_schedule; }
    const CDBScheduleObj& GetSchedule() const { return m_schedule; }

private:
    std::string m_strSolutionName;
    std::string m_strProjectName;
    std::string m_strJobName;
    uint32_t m_nFlags = 0;
    CTansPoint m_fromPoint;
    CTansform m_transform;
    CTansPoint m_toPoint;
    CDBScheduleObj m_schedule;
};
