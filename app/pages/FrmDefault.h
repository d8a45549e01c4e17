/*
 * A page with template 141 and the title "Page" that adds nothing to its base.
 */
#pragma once
// The empty placeholder page.

#include "app/pages/MFCPageDlg.h"

class CFrmDefault : public CMFCPageDlg {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;

    explicit CFrmDefault(QWidget* parent = nullptr) : CMFCPageDlg(kTemplateId, parent, "Page") {}
};
