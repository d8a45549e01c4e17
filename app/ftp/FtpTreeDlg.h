#pragma once
// The folder tree of one FTP site: lists the site folder by folder as the user opens them (a
// "Decoy" child gives an unlisted folder its expansion mark), tells the bus which node is chosen
// (message 19), uploads local files dropped on a folder, and deletes remote files (command 32788).
// It lives in the browse panel of the connection dialog and on the "Ftp Site" page.

#include "engine/ftp/FtpClient.h"
#include "model/app/FtpLoginInfo.h"
#include "model/bus/LockDialog.h"
#include "model/location/FileFilter.h"
#include "ui/bus/GuiListener.h"
#include "ui/commands/CommandTarget.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class CFtpNode;
class QDropEvent;

class CFtpTreeDlg : public QWidget,
                    public CLockDialog,
                    public quillon::CGuiListener,
                    public quillon::CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kTreeId = 1000;
    static constexpr int kDeleteCommand = 32788;

    explicit CFtpTreeDlg(QWidget* parent = nullptr);
    ~CFtpTreeDlg() override;

    // Shows the site of the record: nothing for a record without host address or for the site
    // already shown; otherwise connects, lists the site's folder and shows it, the wait notice
    // (message 11) up for at least 3 seconds. FALSE only when the connection fails.
    bool LoadSite(const CFtpLoginInfo& login, const CFileFilter* filter = nullptr);
    // Inserts the node's subtree into the tree and opens the way to it.
    void ShowNode(CFtpNode* node);
    // Ends the connection to the site, if any, and empties the tree. Done as the window closes,
    // while the windows that hear the log-off line are whole.
    void Logoff();
    // Uploads the local files one by one into the folder node; stops at the first failure.
    // The number of files uploaded.
    int UploadFiles(CFtpNode* folder, const QStringList& localPaths);
    // Asks, then removes the selected file on the server and from the tree.
    void OnDelete();

    QTreeWidget* GetTree() const { return m_pTree; }
    quillon::CTreeWidgetControl& GetTreeControl() { return m_treeControl; }
    CFtpNode* GetRoot() const { return m_pRoot.get(); }
    CFtpNode* GetSelectedNode() const { return m_pSelected; }
    CFtpClient& GetClient() { return m_client; }
    const CFtpLoginInfo& GetSite() const { return m_site; }

    // The clock (milliseconds) and the sleep of the minimum wait of every tree, for tests; empty
    // functions restore the real ones.
    static void SetWaitClockForTesting(std::function<int64_t()> clock, std::function<void(int)> sleep);

protected:
    void OnGuiMsg(CMsg* msg) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    CFtpNode* NodeOf(QTreeWidgetItem* item) const;
    // The folder node under the point, or null; the item there gets the drop mark.
    CFtpNode* DropTargetAt(const QPoint& viewportPos);
    void SetDropMark(QTreeWidgetItem* item);
    void ClearDropMark();
    void OnDrop(QDropEvent* event);
    void DeleteRoot();

    QTreeWidget* m_pTree;
    quillon::CTreeWidgetControl m_treeControl;
    CFtpLoginInfo m_site;
    CFtpClient m_client;
    std::unique_ptr<CFtpNode> m_pRoot;
    CFtpNode* m_pSelected = nullptr;
    CFileFilter m_filter;
    TreeItemHandle m_hDropMark = kNoTreeItem;
};
