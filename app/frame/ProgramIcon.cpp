/*
 * Builds the program's icon from three transparent pixmaps, 16, 32 and 48 pixels, each painted
 * from one drawing laid out on a 32-unit grid.
 */
#include "app/frame/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At 16 pixels the scale is 0.5, so the folder body (2,9,22,17) lands at (1,4.5,11,8.5).
        p.scale(size / 32.0, size / 32.0);
        p.setPen(QPen(QColor(120, 80, 0), 1.2));
        p.setBrush(QColor(244, 196, 64));
        p.drawRoundedRect(QRectF(2, 9, 22, 17), 2, 2);
        p.drawRect(QRectF(2, 6, 9, 4));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 84, 227));
        p.drawPolygon(QPolygonF({QPointF(14, 15), QPointF(23, 15), QPointF(23, 10),
            QPointF(31, 19), QPointF(23, 28), QPointF(23, 23), QPointF(14, 23)}));
        icon.addPixmap(pixmap);
    }
    return icon;
}
