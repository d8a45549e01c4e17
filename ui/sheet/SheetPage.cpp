/*
 * Gives every page hook its default: loads go control-ward and saves data-ward through
 * DoDataExchange, which accepts everything until overridden, and the wizard hooks answer "go on"
 * (0) or TRUE. The protected helpers serve the page bases and only reach the sheet through
 * GetSheet.
 */
#include "ui/sheet/SheetPage.h"

#include "platform/desktop/UiService.h"
#include "ui/controls/Fonts.h"
#include "ui/sheet/SheetHost.h"

namespace quillon {

// Example: with 3 pages, index 0 gives Next (2), index 1 gives Next|Back (3), index 2 gives
// Next|Back|Finish (7).
int WizardButtonsFor(int index, int count)
{
    int buttons = 0;
    if (index < count)
        buttons |= PSWIZB_NEXT;
    if (index > 0)
        buttons |= PSWIZB_BACK;
    if (index == count - 1)
        buttons |= PSWIZB_FINISH;
    return buttons;
}

CSheetPage::CSheetPage(const PageTemplate& pageTemplate, QWidget* parent)
    : QWidget(parent), m_template(pageTemplate), m_dialogTemplate(this, DialogTemplateFont())
{
    setObjectName("CSheetPage");
    setMinimumSize(m_dialogTemplate.Size(m_template.cx, m_template.cy));
}

CSheetPage::~CSheetPage() = default;

CSheetHost* CSheetPage::GetSheet() const
{
    return m_pSheet;
}

QSize CSheetPage::sizeHint() const
{
    return m_dialogTemplate.Size(m_template.cx, m_template.cy);
}

QSize CSheetPage::minimumSizeHint() const
{
    return sizeHint();
}

bool CSheetPage::UpdateData(bool saveAndValidate)
{
    return DoDataExchange(saveAndValidate);
}

bool CSheetPage::DoDataExchange(bool)
{
    return true;
}

bool CSheetPage::OnInitDialog()
{
    UpdateData(false);
    return true;
}

bool CSheetPage::OnSetActive()
{
    // Only activations after the first reload the controls; the flag is never set again.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(false);
    return true;
}

bool CSheetPage::OnKillActive()
{
    return UpdateData(true);
}

bool CSheetPage::OnApply()
{
    return true;
}

int CSheetPage::OnWizardBack()
{
    return 0;
}

int CSheetPage::OnWizardNext()
{
    return 0;
}

bool CSheetPage::OnWizardFinish()
{
    return true;
}

int CSheetPage::Validate()
{
    return 1;
}

void CSheetPage::SetButtonsForPlace()
{
    CSheetHost* sheet = GetSheet();
    if (sheet && sheet->IsWizard())
        sheet->SetWizardButtons(WizardButtonsFor(sheet->GetPageIndex(this), sheet->GetPageCount()));
}

int CSheetPage::GoOnWhenValid()
{
    // With the default Validate (1) this answers 0.
    return Validate() > 0 ? 0 : -1;
}

bool CSheetPage::EndWhenNextPasses()
{
    // Any nonzero answer, a target page id included, leaves the sheet running.
    if (OnWizardNext() != 0)
        return false;
    if (CSheetHost* sheet = GetSheet())
        sheet->EndDialog(kIdOk);
    return true;
}

} // namespace quillon
