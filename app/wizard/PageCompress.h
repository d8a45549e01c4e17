#pragma once
// "How?": what the transfer does with the source's files. Simple Copy or Compress (a third mode,
// Synchronize, keeps its place in the group but is never shown), the archive name or an automatic
// one with a prefix, a password, and the excluded file extensions and folders ("..." opens the
// exclusion dialog). Every click on a mode or a check box re-reads the page, so the enabling
// follows at once.

#include "ui/sheet/PageWizard.h"

#include <string>

class CZemItem;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CPageCompress : public CPageWizard {
    Q_OBJECT
public:
    static constexpr quillon::PageTemplate kTemplate = {139, "How?", 250, 130};

    enum : int {
        IDC_ZIP_NAME = 1002,
        IDC_EXCLUDE_BUTTON = 1043,
        IDC_AUTO = 1051,
        IDC_SIMPLE_COPY = 1069,
        IDC_SYNCHRONIZE = 1070,
        IDC_COMPRESS = 1071,
        IDC_PASSWORD_PROTECT = 1074,
        IDC_PASSWORD = 1075,
        IDC_PASSWORD_RETYPE = 1076,
        IDC_PREFIX = 1090,
        IDC_EXCLUDE = 1091,
    };

    // item is not owned. The retyped password starts as the item's password, so an unchanged
    // password passes.
    explicit CPageCompress(CZemItem* item);
    ~CPageCompress() override;

    bool OnInitDialog() override;
    // In order: a mode chosen ("Transform must be selected"); with Compress and Password Protect a
    // password that is not blank and equals the retyped one exactly; with Compress and no "Auto" a
    // zip name that is not blank. Each refusal has the caption "Wrong Entry" and moves the focus
    // to its edit.
    int Validate() override;

    // "...": the exclusion dialog on the item; OK takes its filter into the item's.
    void OnExclude();

protected:
    bool DoDataExchange(bool saveAndValidate) override;

private:
    void LoadControls();
    void SaveControls();
    void OnRefresh();
    bool Refuse(QWidget* focus, const char* text);

    CZemItem* m_pItem;
    int m_nMode = -1;
    bool m_bAuto = false;
    bool m_bPasswordProtect = false;
    std::string m_strRetype;
    std::string m_strExclude;
    std::string m_strPrefix;

    QButtonGroup* m_pMode = nullptr;
    QCheckBox* m_pPasswordProtect = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QLineEdit* m_pRetype = nullptr;
    QLineEdit* m_pExclude = nullptr;
    QPushButton* m_pExcludeButton = nullptr;
    QLineEdit* m_pPrefix = nullptr;
    QLineEdit* m_pZipName = nullptr;
    QPushButton* m_pAuto = nullptr;
};
