/*
 * Binds the name page to the item's solution name; on apply the name also goes to the solution
 * node when one was given.
 */
#include "app/wizard/PageRootName.h"

#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"

CPageRootName::CPageRootName(CZemItem* item, CZemNode* node)
    : CPageName(kTemplate, "Type solution name here:", item, node)
{
    setObjectName("CPageRootName");
    DefaultName("My Solution");
}

bool CPageRootName::OnApply()
{
    // A refused name stops the apply and leaves the node unchanged.
    if (!Validate())
        return false;
    if (m_pNode) {
        m_pNode->SetName(m_pItem->GetSolutionName());
        m_pNode->SetModified(1);
    }
    return true;
}

int CPageRootName::Validate()
{
    return CheckName();
}

std::string CPageRootName::GetNameText() const
{
    return m_pItem->GetSolutionName();
}

void CPageRootName::SetNameText(const std::string& name)
{
    m_pItem->SetSolutionName(name);
}
