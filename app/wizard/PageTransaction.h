#pragma once
// "Transaction Name": the job name of the item. Only the wizard's Next checks it; OK of the
// properties sheet takes any name, since Validate passes.

#include "app/wizard/PageName.h"

class CPageTransaction : public CPageName {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {138, "Transaction Name", 244, 94};

    // An item without a job name gets "Trans".
    CPageTransaction(CZemItem* item, CZemNode* node);

    // 0 when the name is not blank, else -1 after "Entry is Missing".
    int OnWizardNext() override;
    std::string GetNameText() const override;
    void SetNameText(const std::string& name) override;
};
