#pragma once
// What the folder browse page shows: the folder tree on the left and the folder selected in it on
// the right, with the four view commands. The page fills itself with it and tells it whether the
// page is the current one of its set (the commands are enabled only then).

#include "ui/commands/CommandTarget.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class CShellFolderView;
class CShellTreeCtrl;

class CShellBrowseView : public QWidget, public quillon::CCommandTarget {
    Q_OBJECT
public:
    // The view commands and the mode each sets.
    enum : int {
        ID_VIEW_SMALLICON = 59408,
        ID_VIEW_LARGEICON = 59409,
        ID_VIEW_LIST = 59410,
        ID_VIEW_DETAILS = 59411,
    };

    explicit CShellBrowseView(QWidget* parent = nullptr);

    // A new root: the tree shows the folder (see CShellTreeCtrl::SetRootFolder), its root item
    // selected and opened, and the view shows the root folder.
    void ShowFolder(const QString& path);
    // Places the tree and the view: 4 pixels inside the edges; the tree a third of the width (the
    // whole width while it shows "Wrong folder"), at least 100 pixels; the view beside it.
    void Layout();
    // Whether the page is the current page of its set; without one, while this view is visible.
    void SetIsCurrentPage(std::function<bool()> isCurrent) { m_isCurrentPage = std::move(isCurrent); }
    bool IsCurrentPage() const;

    CShellTreeCtrl* GetTree() const { return m_pTree; }
    CShellFolderView* GetFolderView() const { return m_pView; }
    const QRect& GetViewRect() const { return m_viewRect; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnSelectionChanged();
    void SetViewMode(int mode);

    CShellTreeCtrl* m_pTree;
    CShellFolderView* m_pView;
    QRect m_viewRect;
    std::function<bool()> m_isCurrentPage;
};
