#include "app/project/ProjectIcons.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

std::vector<QIcon> MakeProjectIcons()
{
    // Hues spread around the colour wheel in an order that keeps neighbours far apart.
    const int hues[10] = {210, 30, 120, 0, 270, 180, 60, 330, 90, 240};
    std::vector<QIcon> icons;
    for (int hue : hues) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = QColor::fromHsv(hue, 170, 200);
        // The sheet with its folded corner.
        QPainterPath sheet;
        sheet.moveTo(6.5, 2.5);
        sheet.lineTo(20.5, 2.5);
        sheet.lineTo(26.5, 8.5);
        sheet.lineTo(26.5, 29.5);
        sheet.lineTo(6.5, 29.5);
        sheet.closeSubpath();
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.setBrush(Qt::white);
        painter.drawPath(sheet);
        QPainterPath corner;
        corner.moveTo(20.5, 2.5);
        corner.lineTo(20.5, 8.5);
        corner.lineTo(26.5, 8.5);
        painter.setBrush(QColor(225, 225, 225));
        painter.drawPath(corner);
        // A small tree: the root and two branches, in the sheet's colour.
        painter.setPen(QPen(colour.darker(140), 1));
        painter.drawLine(QPointF(12, 14), QPointF(12, 24));
        painter.drawLine(QPointF(12, 19), QPointF(17, 19));
        painter.drawLine(QPointF(12, 24), QPointF(17, 24));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRect(QRectF(9, 10, 7, 5));
        painter.drawRect(QRectF(16, 17, 6, 4));
        painter.drawRect(QRectF(16, 22, 6, 4));
        painter.end();
        icons.emplace_back(pixmap);
    }
    return icons;
}
