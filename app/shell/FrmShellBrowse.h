#pragma once
// The "Folder" page of the right view: the local folder of the selected source or destination,
// its folder tree on the left and the folder chosen in it on the right. The view commands "Icons",
// "Large Icons", "List" and "Details" offered to the page go to the folder view; they are enabled
// only while this page is the current page of its set.

#include "app/doc/BrowseTargets.h"
#include "app/pages/FrmRoot.h"

#include <string>

class CShellBrowseView;

class CFrmShellBrowse : public CFrmRoot, public IFolderBrowseTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 20654;

    CFrmShellBrowse(QWidget* parent, const QString& title, CZemDoc* document);
    ~CFrmShellBrowse() override;
    // Makes this the right view's "Folder" page.
    static void Register();

    // A new root for the tree (see CShellBrowseView::ShowFolder); nothing before the page's window
    // is made.
    void ShowFolder(const QString& path);
    void BrowseFolder(const std::string& location) override;

    // Null until the page's window is made.
    CShellBrowseView* GetBrowseView() const { return m_pView; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CShellBrowseView* m_pView = nullptr;
};
