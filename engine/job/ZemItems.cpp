/*
 * Joins item descriptions in list order, skipping null entries; each description gets one more CR
 * LF.
 */
#include "engine/job/ZemItems.h"

CZemItems::CZemItems() = default;

CZemItems::~CZemItems() = default;

std::string CZemItems::GetDescription() const
{
    std::string text;
    for (const CZemItem* item : m_list) {
        if (!item)
            continue;
        text += item->GetDescription();
        text += "\r\n";
    }
    return text;
}
