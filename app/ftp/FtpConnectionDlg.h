#pragma once
// "Connection Props": the modal dialog in which the user describes an FTP site. It holds the
// form of the site's fields and a Test button; two toggles open side panels, the templates on the
// left and the site's folders on the right. The panels are made on first use and only hidden when
// closed. The caller copies the point's record into the form's record before exec() and back
// after Ok: every edit is in the record at once.

#include "model/location/FileFilter.h"
#include "ui/bus/GuiListener.h"

#include <QDialog>
#include <QPushButton>

class CFtpBrowseDlg;
class CFtpPropDlg;
class CTreeTemplDlg;

class CFtpConnectionDlg : public QDialog, public quillon::CGuiListener {
    Q_OBJECT
public:
    enum : int { kTestId = 1038, kTemplateToggleId = 1063, kBrowseToggleId = 1064 };

    explicit CFtpConnectionDlg(QWidget* parent = nullptr);
    ~CFtpConnectionDlg() override;

    int DoModal() { return exec(); }
    // TRUE: the toggles' states go into the flags; FALSE: the flags and the toggles follow the
    // panels as they are.
    void UpdateData(bool save);
    void ShowTemplatePanel(bool show);
    void ShowBrowsePanel(bool show);
    // Tries the form's site and its remote folder, and says how it went.
    void OnTest();

    CFtpPropDlg* GetPropDlg() const { return m_pPropDlg; }
    // Null until first opened.
    CTreeTemplDlg* GetTemplatePanel() const { return m_pTemplatePanel; }
    CFtpBrowseDlg* GetBrowsePanel() const { return m_pBrowsePanel; }

protected:
    void OnGuiMsg(CMsg* msg) override;
    // The first show fills the form from its record: the caller puts the point's record there
    // between construction and exec().
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // However the dialog ends, the browse panel logs off now, while every window is whole.
    void done(int result) override;

private:
    void OnToggle();
    // Beside this dialog, with its top and height: right edge on this dialog's left edge, or left
    // edge on its right edge.
    void PlacePanel(QDialog* panel, bool onTheLeft);

    QPushButton* m_pBrowseToggle;
    QPushButton* m_pTemplateToggle;
    bool m_bTemplateShown = false;
    bool m_bBrowseShown = false;
    bool m_bShownOnce = false;
    CTreeTemplDlg* m_pTemplatePanel = nullptr;
    CFtpPropDlg* m_pPropDlg;
    CFtpBrowseDlg* m_pBrowsePanel = nullptr;
    CFileFilter m_filter;
};
