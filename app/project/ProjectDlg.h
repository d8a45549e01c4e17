#pragma once
// "Solution Manager": lists the solution files of the Projects folder and creates, removes,
// renames and clones them; Open hands the chosen one to the caller.

#include "app/project/Project.h"
#include "app/project/ProjectDoc.h"
#include "model/bus/LockDialog.h"

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;

class CProjectDlg : public QDialog, public CLockDialog {
    Q_OBJECT
public:
    // Control and command ids.
    enum : int {
        kIdList = 1005,
        kIdLabel = 1067,
        kIdNew = 1014,
        kIdRemove = 1015,
        kIdRename = 1016,
        kIdClone = 1019,
        kIdContextMenu = 111,
        kCmdRename = 32790,
        kCmdClone = 32789,
        kCmdRemove = 57632,
    };

    explicit CProjectDlg(QWidget* parent = nullptr);
    ~CProjectDlg() override;

    // Scans the Projects folder into the list and starts with nothing selected.
    void InitDialog();
    // InitDialog, then the dialog; kIdOk after Open, else kIdCancel.
    int DoModal();

    // A copy of the project chosen by Open (empty when none was).
    const CProject& GetChosenProject() const { return m_chosen; }
    CProject* GetSelected() const { return m_pSelected; }
    CProjectDoc& GetProjects() { return m_projects; }
    QListWidget* GetList() const { return m_pList; }
    QMenu* GetContextMenu() const { return m_pMenu; }

    // The commands.
    void OnNew();
    void OnRemove();
    void OnRename();
    void OnClone();
    void OnOpen();
    // The rename step of Rename, a double click and a label edit: TRUE when the project has the
    // new name afterwards.
    bool RenameStep(CProject* project, const std::string& newName);
    // A label edit that ended with text: TRUE when the label is taken.
    bool OnEndLabelEdit(QListWidgetItem* item, const QString& text);
    // Where the context menu opens: 5 pixels inside the client area from the keyboard; at the
    // mouse only with a selection and inside the list; none otherwise.
    std::optional<QPoint> ContextMenuPoint(bool fromKeyboard, const QPoint& globalPos) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Select(CProject* project);
    // The selected project, or the "Select the project" box and none.
    CProject* GetSelectedProject();
    // Shows the selection on the label and enables the buttons that need one.
    void UpdateControls();
    void OnSelectionChanged();
    void OnDoubleClicked(QListWidgetItem* item);
    // A made project's row: image from the entry count, selected, its label open for editing.
    void AddRowAndEdit(CProject* project);
    QListWidgetItem* FindRow(const CProject* project) const;
    static CProject* ProjectOf(const QListWidgetItem* item);

    CProjectDoc m_projects;
    CProject m_chosen;
    CProject* m_pSelected = nullptr;
    QString m_strLabel;
    std::vector<QIcon> m_images;
    bool m_bInRenameStep = false;

    QListWidget* m_pList;
    QLabel* m_pLabel;
    QPushButton* m_pRemove;
    QPushButton* m_pRename;
    QPushButton* m_pClone;
    QPushButton* m_pOpen;
    QMenu* m_pMenu;
};
