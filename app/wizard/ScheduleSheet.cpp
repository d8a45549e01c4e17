#include "app/wizard/ScheduleSheet.h"

#include <QTabWidget>

CScheduleSheet::CScheduleSheet(const CDBScheduleObj& row, QWidget* parent)
    : CSheetHost("Schedule", parent), m_page(nullptr)
{
    setObjectName("CScheduleSheet");
    m_page.m_schedule = row;
    AddPage(&m_page);
}

CScheduleSheet::~CScheduleSheet()
{
    // The page is a member and goes before the host: its tab must not activate anything as it
    // leaves.
    if (auto* tabs = findChild<QTabWidget*>())
        tabs->blockSignals(true);
}
