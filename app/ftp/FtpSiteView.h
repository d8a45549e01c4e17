#pragma once
// What the "Ftp Site" page of the main window shows: the folder tree of the FTP site of the
// selected source or destination, across the page less 4 pixels on the left and on the right.
// Commands go to the tree first, so the page's context menu "Delete" reaches it.

#include "ui/commands/CommandState.h"
#include "ui/commands/CommandTarget.h"

#include <QWidget>

#include <vector>

class CFtpLoginInfo;
class CFtpTreeDlg;

class CFtpSiteView : public QWidget, public quillon::CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kDeleteCommand = 32788;

    explicit CFtpSiteView(QWidget* parent = nullptr);
    ~CFtpSiteView() override;

    // Lists the site of the record with the wait cursor (no filter); the same site stays as it
    // is shown.
    bool ShowFtpSite(const CFtpLoginInfo& login);

    // The tree first, then this view: the order in which a command looks for its handler.
    std::vector<quillon::CCommandTarget*> GetCommandTargets();
    // Runs the command on the first target that takes it; FALSE when none does.
    bool RouteCommand(int id);
    // The first target with an update handler for the command decides; FALSE when none has one.
    bool RouteCommandUpdate(int id, quillon::CCommandState& state);

    CFtpTreeDlg* GetTreeDlg() const { return m_pTreeDlg; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Layout();

    CFtpTreeDlg* m_pTreeDlg;
};
