#include "app/ftp/FrmFtpBrowse.h"

#include "app/ftp/FtpSiteView.h"
#include "app/ftp/FtpTreeDlg.h"
#include "app/views/ViewPages.h"
#include "ui/commands/CommandIds.h"

CFrmFtpBrowse::CFrmFtpBrowse(QWidget* parent, const QString& title, CZemDoc* document)
    : CFrmRoot(kTemplateId, parent, title, document)
{
    m_nStretch = 1;
    // The page's command map holds nothing of its own: it hands on what the tree takes.
    PassCommands({CFtpTreeDlg::kDeleteCommand, quillon::ID_EDIT_CLEAR},
        [this]() -> quillon::CCommandTarget* { return GetTreeDlg(); });
}

CFrmFtpBrowse::~CFrmFtpBrowse() = default;

void CFrmFtpBrowse::Register()
{
    SetViewPage(kPageFtpSite, [](CZemDoc* document, QWidget* parent) -> CMFCPageDlg* {
        return new CFrmFtpBrowse(parent, "Ftp Site", document);
    });
}

CFtpTreeDlg* CFrmFtpBrowse::GetTreeDlg() const
{
    return m_pSiteView ? m_pSiteView->GetTreeDlg() : nullptr;
}

bool CFrmFtpBrowse::OnInitDialog()
{
    m_pSiteView = new CFtpSiteView(this);
    m_pSiteView->show();
    Layout();
    return true;
}

bool CFrmFtpBrowse::ShowFtpSite(const CFtpLoginInfo& login)
{
    return m_pSiteView && m_pSiteView->ShowFtpSite(login);
}

void CFrmFtpBrowse::Layout()
{
    // The view keeps the tree 4 pixels in from either side.
    if (m_pSiteView)
        m_pSiteView->setGeometry(rect());
}

void CFrmFtpBrowse::resizeEvent(QResizeEvent* event)
{
    CFrmRoot::resizeEvent(event);
    Layout();
}
