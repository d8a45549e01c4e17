#pragma once
// The "Ftp Site" page of the right view: the folder tree of the FTP site of the selected source or
// destination, across the page less 4 pixels on the left and on the right. Commands offered to the
// page go to the tree first, so the "Delete" of the page's context menu reaches it.

#include "app/doc/BrowseTargets.h"
#include "app/pages/FrmRoot.h"

class CFtpLoginInfo;
class CFtpSiteView;
class CFtpTreeDlg;

class CFrmFtpBrowse : public CFrmRoot, public IFtpBrowseTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;

    CFrmFtpBrowse(QWidget* parent, const QString& title, CZemDoc* document);
    ~CFrmFtpBrowse() override;
    // Makes this the right view's "Ftp Site" page.
    static void Register();

    // Lists the site of the record under the wait cursor; the site already shown stays as it is.
    // FALSE when the page has no window yet or the connection fails.
    bool ShowFtpSite(const CFtpLoginInfo& login);
    void BrowseFtpSite(const CFtpLoginInfo& login) override { ShowFtpSite(login); }

    // Null until the page's window is made.
    CFtpSiteView* GetSiteView() const { return m_pSiteView; }
    CFtpTreeDlg* GetTreeDlg() const;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CFtpSiteView* m_pSiteView = nullptr;
};
