#pragma once
// The one-page sheet "Schedule" of Add to Schedule: the schedule page alone, under a tab, with OK
// and Cancel. Its row is the caller's to fill before the run and to take after an accepted one.

#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

class CScheduleSheet : public quillon::CSheetHost {
    Q_OBJECT
public:
    explicit CScheduleSheet(const CDBScheduleObj& row, QWidget* parent = nullptr);
    ~CScheduleSheet() override;

    CDBScheduleObj& GetScheduleRow() { return m_page.m_schedule; }
    CPageSchedule<CPageWizard>& GetSchedulePage() { return m_page; }

private:
    CPageSchedule<CPageWizard> m_page;
};
