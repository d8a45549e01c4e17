#pragma once
// The tree control of the solution tree page: reports clicks on an item's icon and the start of
// a drag, keeps the drop-target mark (apart from the selection), and shows the hand cursor while
// the mouse is over a Destination's icon. The view's own drag and drop moves are off: the page
// runs drags and takes drops itself.

#include <QPersistentModelIndex>
#include <QTreeWidget>

class CLeftTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CLeftTreeCtrl(QWidget* parent = nullptr);

    // The item whose icon lies under the point (viewport coordinates), or null.
    QTreeWidgetItem* ItemIconAt(const QPoint& point) const;
    // The drop-target mark on the item; null removes it.
    void SetDropHilite(QTreeWidgetItem* item);
    QTreeWidgetItem* GetDropHilite() const;

signals:
    void iconClicked(QTreeWidgetItem* item);
    void dragStarted(QTreeWidgetItem* item);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QPersistentModelIndex m_dropHilite;
    // The release that ends a double-click is not a second click.
    bool m_bSkipRelease = false;
};
