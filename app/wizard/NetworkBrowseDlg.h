#pragma once
// "Network": the network neighbourhood as a tree, from which the user picks a shared disk folder;
// the caller takes the share's remote name ("\\server\share"). The tree hangs below one root node
// "Networrk" that the whole program shares: the first opening lists the network's first level, a
// node lists its children the first time it is selected, and nothing is listed twice in a run, so a
// second opening shows the tree as far as it was opened before.

#include "model/bus/LockDialog.h"
#include "model/tree/NetResourceInfo.h"

#include <QDialog>

#include <memory>
#include <string>

class CNetworkNode;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace quillon {
class CTreeWidgetControl;
}

class CNetworkBrowseDlg : public QDialog, public CLockDialog {
    Q_OBJECT
public:
    enum : int { IDC_TREE = 1000, IDC_SELECTION = 1049 };
    // The root's image; every other node's image is its resource's display type.
    static constexpr int kRootImage = 7;

    CNetworkBrowseDlg();
    ~CNetworkBrowseDlg() override;

    // Runs the dialog modally: IDOK (only with a disk share selected) or IDCANCEL.
    int DoModal();
    // The remote name of the selected resource: for a share "\\server\share".
    std::string GetSelectedRemoteName() const;

    // The program's network root, made and given its first level at the first opening; null
    // before. The program deletes it at its end (tests between runs).
    static CNetworkNode* GetNetworkRoot();
    static void DeleteNetworkRoot();

private:
    void OnSelectionChanged();
    void UpdateData(bool saveAndValidate);

    std::unique_ptr<quillon::CTreeWidgetControl> m_pControl;
    QTreeWidget* m_pTree = nullptr;
    QLabel* m_pSelection = nullptr;
    QPushButton* m_pOk = nullptr;
    std::string m_strSelection;
    CNetResourceInfo m_selected;
};
