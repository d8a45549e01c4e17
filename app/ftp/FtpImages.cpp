/*
 * Draws each image of the FTP trees by hand with QPainter on a fresh 16 x 16 pixmap from Canvas()
 * and wraps the pixmap in a QIcon, so the trees need no image files.
 */
#include "app/ftp/FtpImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Filled transparent because a new QPixmap's pixels are left uninitialised; only the strokes drawn
// afterwards show.
QPixmap Canvas()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

// A stack of sites: the top of the template tree.
QIcon FtpRootImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(30, 60, 120));
    p.setBrush(QColor(90, 150, 220));
    // With antialiasing, half-pixel coordinates put the one-pixel pen on pixel centres: the circle
    // spans 1.5 to 14.5, 13 across.
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The inner 6-wide ellipse and the line across y 8 are outlines only, drawn over the filled
    // circle.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    return QIcon(pixmap);
}

// A server with its front lights.
QIcon FtpSiteImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(3, 1, 10, 13);
    p.drawLine(4, 5, 12, 5);
    p.drawLine(4, 9, 12, 9);
    // Pen off so the three 2 x 2 lights at y 2, 6 and 10 fill solid, without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 180, 60));
    p.drawRect(10, 2, 2, 2);
    p.drawRect(10, 6, 2, 2);
    p.drawRect(10, 10, 2, 2);
    return QIcon(pixmap);
}

QIcon FtpFolderImage(bool open)
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    // The open folder adds a lighter flap, a closed four-sided path over the lower body reaching
    // out to x 15.5.
    if (open) {
        QPainterPath flap;
        flap.moveTo(1.5, 13.5);
        flap.lineTo(4.5, 7.5);
        flap.lineTo(15.5, 7.5);
        flap.lineTo(14.5, 13.5);
        flap.closeSubpath();
        p.setBrush(QColor(250, 225, 130));
        p.drawPath(flap);
    }
    return QIcon(pixmap);
}

QIcon FtpFileImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    QPolygon page;
    // A page with its top-right corner cut off; the two lines after it draw the fold from (10,1)
    // to (10,4) to (13,4).
    page << QPoint(3, 1) << QPoint(10, 1) << QPoint(13, 4) << QPoint(13, 14) << QPoint(3, 14);
    p.drawPolygon(page);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(QColor(150, 150, 160));
    // Four grey text lines, at y 6, 8, 10 and 12.
    for (int y = 6; y <= 12; y += 2)
        p.drawLine(5, y, 11, y);
    return QIcon(pixmap);
}
