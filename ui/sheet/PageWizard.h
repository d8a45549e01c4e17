#pragma once
// Parvelle's page base for its wizard and property sheets: a page that validates before the sheet
// accepts it and keeps the sheet's active index where the sheet's owner asked for it.

#include "ui/sheet/SheetPage.h"

class CPageWizard : public quillon::CSheetPage {
    Q_OBJECT
public:
    // Template 137 "Wizard", an empty 244 x 94 page.
    static constexpr quillon::PageTemplate kTemplate = {137, "Wizard", 244, 94};

    explicit CPageWizard(const quillon::PageTemplate& pageTemplate = kTemplate,
        QWidget* parent = nullptr);

    // TRUE when Validate passes.
    bool OnApply() override;
    // In a wizard, the buttons of the page's place; the active index into the sheet's index
    // pointer, when it has one; then the controls are loaded from the data. TRUE.
    bool OnSetActive() override;
    // 0 when Validate passes, else -1.
    int OnWizardNext() override;
    // FALSE when OnWizardNext keeps the page; else ends the sheet with IDOK and gives TRUE.
    bool OnWizardFinish() override;
};
