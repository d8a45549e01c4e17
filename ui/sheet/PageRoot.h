#pragma once
// Korvath's property page base: a page that validates before the sheet accepts it.

#include "ui/sheet/SheetPage.h"

class CPageRoot : public quillon::CSheetPage {
    Q_OBJECT
public:
    // Template 137 "Wizard", an empty page.
    static constexpr quillon::PageTemplate kTemplate = {137, "Wizard", 244, 94};

    explicit CPageRoot(const quillon::PageTemplate& pageTemplate = kTemplate,
        QWidget* parent = nullptr);

    // TRUE when Validate gives a value above 0.
    bool OnApply() override;
    // In a wizard, the buttons of the page's place; then the controls are loaded. TRUE.
    bool OnSetActive() override;
    // 0 when Validate gives a value above 0, else -1.
    int OnWizardNext() override;
    // FALSE when OnWizardNext keeps the page; else ends the sheet with IDOK and gives TRUE.
    bool OnWizardFinish() override;
};
