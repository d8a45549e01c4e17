/*
 * Parvelle's page base, as Korvath's except that each activation writes the sheet's active index
 * through the pointer the sheet's owner set, so the owner can read which page was shown last.
 */
#include "ui/sheet/PageWizard.h"

#include "ui/sheet/SheetHost.h"

CPageWizard::CPageWizard(const quillon::PageTemplate& pageTemplate, QWidget* parent)
    : CSheetPage(pageTemplate, parent)
{
    setObjectName("CPageWizard");
}

bool CPageWizard::OnApply()
{
    return Validate() > 0;
}

bool CPageWizard::OnSetActive()
{
    SetButtonsForPlace();
    quillon::CSheetHost* sheet = GetSheet();
    if (sheet && sheet->GetActiveIndexPointer())
        *sheet->GetActiveIndexPointer() = sheet->GetActiveIndex();
    UpdateData(false);
    return true;
}

int CPageWizard::OnWizardNext()
{
    return GoOnWhenValid();
}

bool CPageWizard::OnWizardFinish()
{
    return EndWhenNextPasses();
}
