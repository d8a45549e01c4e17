#pragma once
// "What?": where the files come from (a folder, a network share, a file or an FTP site), the
// source's name and whether sub-folders take part.

#include "app/wizard/PagePoint.h"

class QCheckBox;
class QLabel;

class CPageSource : public CPagePoint {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {133, "What?", 250, 130};

    enum : int { IDC_PATH_LABEL = 1032, IDC_INCLUDE_SUBFOLDERS = 1056 };

    // item is not owned; the page edits its source point and its filter's sub-folder flag.
    explicit CPageSource(CZemItem* item);
    ~CPageSource() override;

    bool OnInitDialog() override;
    // Folder and File: the picker, then (whatever it answered) an empty name becomes the default
    // one. Network: on OK the share and the default name. FTP Site: "Connection Props", then the
    // default name whatever it answered.
    void OnBrowse() override;

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    QLabel* m_pPathLabel = nullptr;
    QCheckBox* m_pIncludeSubfolders = nullptr;
    std::string m_strLabel;
};
