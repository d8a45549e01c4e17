#include "engine/job/TansFilter.h"

#include "engine/job/TansFilterListener.h"

CTansFilter::CTansFilter() = default;

CTansFilter::CTansFilter(const CTansFilter& other) : CFileFilter(other) {}

CTansFilter& CTansFilter::operator=(const CTansFilter& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CTansFilter::~CTansFilter() = default;

CObj* CTansFilter::CreateNew() const
{
    return new CTansFilter();
}

bool CTansFilter::IsExcluded(const quillon::FolderEntry& hit) const
{
    if (!CFileFilter::IsExcluded(hit))
        return false;
    if (m_pListener)
        m_pListener->OnFilterSkip(hit);
    return true;
}
