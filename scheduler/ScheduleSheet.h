#pragma once
// The "Schedule" property sheet as the schedule document sees it: the windows put a real sheet
// behind it, tests a stand-in.

class CDBScheduleObj;

class IScheduleSheet {
public:
    // The results of a sheet that count as accepted.
    static constexpr int kIdOk = 1;
    static constexpr int kIdWizardFinish = 12325;

    virtual ~IScheduleSheet() = default;
    // Shows the sheet on the row, modally, owned by the parent window (may be null), and returns
    // its result; when it is accepted, edited holds the page's row.
    virtual int Show(const CDBScheduleObj& row, void* parent, CDBScheduleObj& edited) = 0;
};
