#pragma once
// The "Ftp Profile" panel beside the connection dialog: the user's FTP site templates in folders,
// kept in "FtpTemplate.txt" of the Projects folder. Choosing a site fills the connection form
// (message 18); while the panel is shown, the form's edits go into the chosen site (message 22);
// a new site takes the form's values (message 21); a label edit committed with Enter renames a
// site and refills the form (message 20).

#include "app/ftp/TemplNode.h"
#include "model/bus/LockDialog.h"
#include "ui/bus/GuiListener.h"
#include "ui/commands/CommandTarget.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <string>

class CLabelEditDelegate;

class CTreeTemplDlg : public QDialog,
                      public CLockDialog,
                      public quillon::CGuiListener,
                      public quillon::CCommandTarget {
    Q_OBJECT
public:
    enum : int {
        kTreeId = 1000, kCloseId = 1073, kNewSiteId = 1066, kNewFolderId = 1065, kDeleteId = 1015,
        kNewSiteCommand = 32786, kNewFolderCommand = 32787, kDeleteCommand = 32788
    };

    explicit CTreeTemplDlg(QWidget* owner = nullptr);
    // Saves a changed tree without asking.
    ~CTreeTemplDlg() override;

    void LoadTemplates();
    // Keeps the file as it was under the extension "bak", then writes the tree (mode 0600).
    void SaveTemplates();
    void SaveOnClose();
    void SelectTemplate(CTemplNode* node);
    void OnNewSite();
    void OnNewFolder();
    void OnDelete();
    // Enter while a label is edited: the site takes the new name.
    void CommitLabelEdit();
    // Enables the buttons for the selection.
    void UpdateData(bool save);

    QTreeWidget* GetTree() const { return m_pTree; }
    quillon::CTreeWidgetControl& GetTreeControl() { return m_treeControl; }
    CTemplNode* GetRoot() const { return m_pRoot.get(); }
    CTemplNode* GetSelectedNode() const { return m_pSelected; }
    const std::string& GetTemplateFilePath() const { return m_strFilePath; }
    bool IsModified() const { return m_bModified; }

    // The panel's images in their order: the root twice, a site, a folder, an open folder.
    static std::vector<QIcon> MakeImages();

public slots:
    // Enter reaches the panel as OK: it commits a label edit and never closes the panel.
    void accept() override;

protected:
    void OnGuiMsg(CMsg* msg) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Layout();
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    // Every item may have its label edited.
    void MakeItemsEditable();
    CTemplNode* NodeOf(QTreeWidgetItem* item) const;
    // The parent of a new site or folder: the selected folder, else the root.
    CTemplNode* NewNodeParent() const;
    void InsertAndSelect(CTemplNode* node);

    QTreeWidget* m_pTree;
    quillon::CTreeWidgetControl m_treeControl;
    CLabelEditDelegate* m_pDelegate;
    QPushButton* m_pClose;
    QPushButton* m_pNewSite;
    QPushButton* m_pNewFolder;
    QPushButton* m_pDelete;
    std::unique_ptr<CTemplNode> m_pRoot;
    CTemplNode* m_pSelected = nullptr;
    std::string m_strFilePath;
    bool m_bModified = false;
};
