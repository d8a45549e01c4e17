/*
 * Binds the name page to the item's project name, with "My Project" filled in when the item has
 * none.
 */
#include "app/wizard/PageProjectName.h"

#include "engine/job/ZemItem.h"

CPageProjectName::CPageProjectName(CZemItem* item, CZemNode* node)
    : CPageName(kTemplate, "Type your project name here:", item, node)
{
    setObjectName("CPageProjectName");
    DefaultName("My Project");
}

int CPageProjectName::Validate()
{
    return CheckName();
}

std::string CPageProjectName::GetNameText() const
{
    return m_pItem->GetProjectName();
}

void CPageProjectName::SetNameText(const std::string& name)
{
    m_pItem->SetProjectName(name);
}
