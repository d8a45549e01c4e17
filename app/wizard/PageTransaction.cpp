/*
 * Ties the name page to the item's job name: the name text is read from and written to the item,
 * and Next goes on only when CheckName passes.
 */
#include "app/wizard/PageTransaction.h"

#include "engine/job/ZemItem.h"

CPageTransaction::CPageTransaction(CZemItem* item, CZemNode* node)
    : CPageName(kTemplate, "Type your transaction  name here:", item, node)
{
    setObjectName("CPageTransaction");
    DefaultName("Trans");
}

int CPageTransaction::OnWizardNext()
{
    return CheckName() ? 0 : -1;
}

std::string CPageTransaction::GetNameText() const
{
    return m_pItem->GetJobName();
}

void CPageTransaction::SetNameText(const std::string& name)
{
    m_pItem->SetJobName(name);
}
