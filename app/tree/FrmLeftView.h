#pragma once
// The solution tree page of the left view (page 5): the document's tree of CZemNodes in a tree
// control under the Add, Del and Prop buttons. Selection, icon clicks, double-clicks, the context
// menu and drops become document operations; the document's change codes come back to the tree.

#include "app/pages/FrmRoot.h"
#include "ui/controls/TreeWidgetControl.h"

#include <QPoint>

class CLeftTreeCtrl;
class CZemNode;
class QMenu;
class QMimeData;
class QPushButton;
class QTreeWidgetItem;

class CFrmLeftView : public CFrmRoot {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 143;
    static constexpr int kTreeId = 1000;
    static constexpr int kAddId = 1014;
    static constexpr int kDelId = 1015;
    static constexpr int kPropId = 1016;
    static constexpr int kMenuId = 130;
    // The commands of the page.
    static constexpr int kCmdAdd = 32772;
    static constexpr int kCmdDelete = 57632;
    static constexpr int kCmdProperties = 32776;
    static constexpr int kCmdDuplicate = 32778;
    static constexpr int kCmdRun = 32774;
    static constexpr int kCmdSchedule = 32793;

    explicit CFrmLeftView(CZemDoc* document, QWidget* parent = nullptr);
    ~CFrmLeftView() override;

    void OnChange(QObject* sender, int code, CObj* node) override;

    int OnDragEnter(const QMimeData* data, int keyState, QPoint point) override;
    int OnDragOver(const QMimeData* data, int keyState, QPoint point) override;
    void OnDragLeave() override;
    int OnDropEx(const QMimeData* data, int defaultEffect, int effectList, QPoint point) override;

    // The buttons' states from the selection (the page has no data to take back).
    void UpdateData(bool saveAndValidate = false);
    // Enabled as the page's command rules say now.
    bool IsCommandEnabled(int id) const;
    // Runs the command as the left view's menus and buttons do: through the command router with
    // the left view active.
    void Dispatch(int id);
    // The drag data of a node, as a drag from the tree carries it.
    QMimeData* MakeDragData(const CZemNode* node) const;
    // The context menu as it opens at the global position; the caller runs or discards it.
    QMenu* MakeContextMenu();
    // Where the menu of the last context menu request opened (global).
    QPoint GetLastMenuPos() const { return m_lastMenuPos; }

    CLeftTreeCtrl* GetTree() const { return m_pTree; }
    quillon::CTreeWidgetControl& GetTreeControl() { return *m_pControl; }
    QPushButton* GetAddButton() const { return m_pAdd; }
    QPushButton* GetDelButton() const { return m_pDel; }
    QPushButton* GetPropButton() const { return m_pProp; }
    void Layout();

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AddCommands();
    void Rebuild();
    void OnSelChanged(QTreeWidgetItem* item);
    void OnIconClick(QTreeWidgetItem* item);
    void OnDoubleClick(QTreeWidgetItem* item);
    void StartDrag(QTreeWidgetItem* item);
    // The node the data names, when it may be dropped here at all.
    CZemNode* AcceptableNode(const QMimeData* data) const;
    // target may hold dragged, and a move does not go to the present parent.
    static bool CanDropOn(const CZemNode* dragged, const CZemNode* target, bool copy);
    CZemNode* NodeOf(const QTreeWidgetItem* item) const;
    CZemNode* SelectedNode() const;
    void ShowMenu(const QPoint& globalPos);

    CLeftTreeCtrl* m_pTree;
    QPushButton* m_pAdd;
    QPushButton* m_pDel;
    QPushButton* m_pProp;
    std::unique_ptr<quillon::CTreeWidgetControl> m_pControl;
    QPoint m_lastMenuPos;
};

// Puts the page under its id in the views' page factories.
void RegisterSolutionTreePage();
