/*
 * Wraps a CShellBrowseView as the page registered under kPageFolder. The view is made only in
 * OnInitDialog, so ShowFolder does nothing before that. The page sends the four view commands to
 * the view and keeps it sized to the whole page.
 */
#include "app/shell/FrmShellBrowse.h"

#include "app/shell/ShellBrowseView.h"
#include "app/views/ViewPages.h"

CFrmShellBrowse::CFrmShellBrowse(QWidget* parent, const QString& title, CZemDoc* document)
    : CFrmRoot(kTemplateId, parent, title, document)
{
    m_nStretch = 1;
    // The lambda reads m_pView each time a command arrives, because the view does not exist yet
    // while the constructor runs.
    PassCommands({CShellBrowseView::ID_VIEW_SMALLICON, CShellBrowseView::ID_VIEW_LARGEICON,
                     CShellBrowseView::ID_VIEW_LIST, CShellBrowseView::ID_VIEW_DETAILS},
        [this]() -> quillon::CCommandTarget* { return m_pView; });
}

CFrmShellBrowse::~CFrmShellBrowse() = default;

void CFrmShellBrowse::Register()
{
    SetViewPage(kPageFolder, [](CZemDoc* document, QWidget* parent) -> CMFCPageDlg* {
        return new CFrmShellBrowse(parent, "Folder", document);
    });
}

bool CFrmShellBrowse::OnInitDialog()
{
    m_pView = new CShellBrowseView(this);
    // The view's commands are enabled by the page's IsActive rather than by the view's own
    // visibility.
    m_pView->SetIsCurrentPage([this] { return IsActive(); });
    m_pView->show();
    Layout();
    // Registered with the default drop operations: nothing can be dropped on the page.
    GetDropTarget().Register(this);
    return true;
}

void CFrmShellBrowse::ShowFolder(const QString& path)
{
    if (m_pView)
        m_pView->ShowFolder(path);
}

void CFrmShellBrowse::BrowseFolder(const std::string& location)
{
    ShowFolder(QString::fromStdString(location));
}

void CFrmShellBrowse::Layout()
{
    // The view keeps its tree and folder 4 pixels inside the page's edges.
    if (m_pView)
        m_pView->setGeometry(rect());
}

void CFrmShellBrowse::resizeEvent(QResizeEvent* event)
{
    CFrmRoot::resizeEvent(event);
    Layout();
}
