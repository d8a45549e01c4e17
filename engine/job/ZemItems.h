#pragma once
// An owning list of transfer operations; copying it copies every item.

#include "engine/job/ZemItem.h"
#include "model/core/StdList.h"

#include <string>

class CZemItems : public CStdList<CZemItem, CZemItem*> {
public:
    CZemItems();
    ~CZemItems() override;

    // The description of every item in list order, each followed by CR LF.
    std::string GetDescription() const;
};
