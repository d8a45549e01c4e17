#pragma once
// The page "Transactions" of the right view: one row per transfer item of the document (source
// and destination pair), with Delete and Properties for the chosen row. The rows show the
// document's items; the document owns them.

#include "app/pages/FrmRoot.h"

#include <QPoint>

class CZemItem;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CFrmFromTo : public CFrmRoot {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;
    static constexpr int IDC_LIST = 1005;
    static constexpr int kMenuId = 105;

    CFrmFromTo(QWidget* parent, CZemDoc* document);
    ~CFrmFromTo() override;

    void OnChange(QObject* sender, int code, CObj* node) override;

    QTreeWidget* GetList() const { return m_pList; }
    // The item of the selected row, or null.
    CZemItem* GetSelectedItem() const;
    // The item a row shows, while it is still one of the document's items; else null.
    CZemItem* GetRowItem(const QTreeWidgetItem* row) const;
    // Where the context menu opens: 5 pixels inside the page from the keyboard, else the mouse's
    // place (screen coordinates).
    QPoint ContextMenuPoint(bool fromKeyboard, const QPoint& globalPos) const;
    // The menu of the last context menu request (null before the first).
    QMenu* GetContextMenu() const { return m_pMenu; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    // The profile column, made narrow, takes what its texts need from the room the other
    // columns leave in the list; never less than it was made.
    void FitProfileColumn();
    void Fill();
    void DeleteRows();
    void OnRowChanged();
    void OnRowDoubleClicked(QTreeWidgetItem* row);

    QTreeWidget* m_pList = nullptr;
    QMenu* m_pMenu = nullptr;
    const QTreeWidgetItem* m_pShownRow = nullptr;
    int m_nProfileWidth = 0;
};
