/*
 * Korvath's page base routes the sheet's callbacks: Apply and Next depend on Validate, Finish on
 * Next, and every activation sets the wizard buttons and reloads the controls.
 */
#include "ui/sheet/PageRoot.h"

CPageRoot::CPageRoot(const quillon::PageTemplate& pageTemplate, QWidget* parent)
    : CSheetPage(pageTemplate, parent)
{
    setObjectName("CPageRoot");
}

bool CPageRoot::OnApply()
{
    return Validate() > 0;
}

bool CPageRoot::OnSetActive()
{
    SetButtonsForPlace();
    UpdateData(false);
    return true;
}

int CPageRoot::OnWizardNext()
{
    return GoOnWhenValid();
}

bool CPageRoot::OnWizardFinish()
{
    return EndWhenNextPasses();
}
