#pragma once
// "Project Name": the project name of the item.

#include "app/wizard/PageName.h"

class CPageProjectName : public CPageName {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {134, "Project Name", 244, 94};

    // An item without a project name gets "My Project".
    CPageProjectName(CZemItem* item, CZemNode* node);

    int Validate() override;
    std::string GetNameText() const override;
    void SetNameText(const std::string& name) override;
};
