#pragma once
// "Solution Name": the solution name of the item. Applying it renames the solution node.

#include "app/wizard/PageName.h"

class CPageRootName : public CPageName {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {20647, "Solution Name", 244, 94};

    // An item without a solution name gets "My Solution".
    CPageRootName(CZemItem* item, CZemNode* node);

    // Validates; then the node (when there is one) takes the name and is marked modified.
    bool OnApply() override;
    int Validate() override;
    std::string GetNameText() const override;
    void SetNameText(const std::string& name) override;
};
