#pragma once
// The "Schedule" property sheet of Korvath: the sheet host in properties mode with the one page
// "Schedule", built on a copy of the schedule row.

#include "scheduler/ScheduleSheet.h"

class CSchedulePropertySheet : public IScheduleSheet {
public:
    // parent is the owning window (a QWidget), or null.
    int Show(const CDBScheduleObj& row, void* parent, CDBScheduleObj& edited) override;
};
