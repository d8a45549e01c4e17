/*
 * Shows the Schedule page, built on the row, in a modal sheet. It returns the sheet's result, and
 * writes the page's schedule into edited only when the sheet ends with OK or Finish.
 */
#include "tray/SchedulePropertySheet.h"

#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

#include <QWidget>

int CSchedulePropertySheet::Show(const CDBScheduleObj& row, void* parent, CDBScheduleObj& edited)
{
    CPageSchedule<CPageRoot> page(row);
    quillon::CSheetHost sheet("Schedule", static_cast<QWidget*>(parent));
    sheet.AddPage(&page);
    const int result = sheet.DoModal();
    // On any other result, such as Cancel, edited keeps whatever it held before the call.
    if (result == kIdOk || result == kIdWizardFinish)
        edited = page.m_schedule;
    return result;
}
