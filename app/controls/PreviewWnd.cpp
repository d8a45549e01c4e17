/*
 * Fills the rectangle with the parent's window colour, or its own colour without a parent, then
 * draws a borderless blue ellipse over it.
 */
#include "app/controls/PreviewWnd.h"

#include <QPainter>

void CPreviewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QWidget* parent = parentWidget();
    painter.fillRect(rect(), (parent ? parent : this)->palette().color(QPalette::Window));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 255));
    painter.drawEllipse(rect());
}
