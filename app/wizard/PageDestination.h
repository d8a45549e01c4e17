#pragma once
// "Where?": where the files go (a folder, a network share or an FTP site), the destination's
// name, and whether it is disabled. The source's path is shown for reference.

#include "app/wizard/PagePoint.h"

class QCheckBox;
class QLabel;

class CPageDestination : public CPagePoint {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {136, "Where?", 250, 130};

    enum : int { IDC_SOURCE = 1033, IDC_DISABLED = 1089 };

    // item is not owned; the page edits its destination point and its disabled flag.
    explicit CPageDestination(CZemItem* item);
    ~CPageDestination() override;

    // Folder and Network: the picker, and only on OK the path and the default name. FTP Site:
    // "Connection Props", and only on OK the default name.
    void OnBrowse() override;

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QLabel* m_pSource = nullptr;
    QCheckBox* m_pDisabled = nullptr;
    bool m_bDisabled = false;
};
