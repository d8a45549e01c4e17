#pragma once
// The file filter of a transform. While a transfer runs, the source that runs it listens for the
// entries the filter refuses; the listener belongs to that one run and never travels with a copy.

#include "model/location/FileFilter.h"

class CTansFilterListener;

class CTansFilter : public CFileFilter {
public:
    CTansFilter();
    // The settings of the other filter, no listener.
    CTansFilter(const CTansFilter& other);
    // Takes the settings; this filter keeps its own listener.
    CTansFilter& operator=(const CTansFilter& other);
    ~CTansFilter() override;

    CObj* CreateNew() const override;
    // The file filter's test; a refused entry is reported to the listener, when one is set,
    // before TRUE is returned.
    bool IsExcluded(const quillon::FolderEntry& hit) const override;

    CTansFilterListener* GetListener() const { return m_pListener; }
    void SetListener(CTansFilterListener* listener) { m_pListener = listener; }

private:
    CTansFilterListener* m_pListener = nullptr;
};
