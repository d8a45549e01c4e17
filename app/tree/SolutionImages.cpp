/*
 * Draws the solution tree's icons with QPainter at run time instead of loading them, and returns
 * them in one list indexed by node kind. Each kind takes two places, the enabled image and then
 * the disabled image. Only the destination draws a different image for its disabled place.
 */
#include "app/tree/SolutionImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A transparent 16 x 16 pixmap, so the corners the shapes leave unpainted show the tree's
// background.
QPixmap Canvas()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A plain sheet: nodes of no known kind.
QIcon UnknownImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(3, 2, 9, 12);
    return QIcon(pixmap);
}

// A blue cabinet of drawers: the solution.
QIcon SolutionImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(30, 60, 120));
    p.setBrush(QColor(110, 160, 225));
    p.drawRect(2, 1, 11, 13);
    p.drawLine(2, 5, 13, 5);
    p.drawLine(2, 9, 13, 9);
    p.setPen(QColor(250, 250, 250));
    p.drawLine(6, 3, 9, 3);
    p.drawLine(6, 7, 9, 7);
    p.drawLine(6, 11, 9, 11);
    return QIcon(pixmap);
}

// A yellow folder: a project.
QIcon ProjectImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
    return QIcon(pixmap);
}

// A clipboard with its lines: a task.
QIcon TaskImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setPen(QColor(110, 70, 30));
    p.setBrush(QColor(200, 150, 90));
    p.drawRect(2, 2, 11, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 4, 7, 9);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(5, 1, 5, 2);
    p.setPen(QColor(60, 60, 60));
    p.drawLine(5, 7, 9, 7);
    p.drawLine(5, 9, 9, 9);
    p.drawLine(5, 11, 8, 11);
    return QIcon(pixmap);
}

// A green disk with an arrow leaving it: a source.
QIcon SourceImage()
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    // Antialiasing is on for the round shapes and the slanted arrow. The rectangle icons are drawn
    // without it, so their edges stay on whole pixels.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(20, 100, 40));
    p.setBrush(QColor(80, 190, 100));
    // Coordinates at half pixels put the 1-pixel antialiased outline on pixel centres, so it
    // covers one column instead of blurring across two.
    p.drawEllipse(QRectF(0.5, 3.5, 10, 10));
    QPainterPath arrow;
    arrow.moveTo(7, 6.5);
    arrow.lineTo(11, 6.5);
    arrow.lineTo(11, 3.5);
    // The arrow's tip at x = 15.5 reaches the canvas's right edge and overlaps the disk's rim,
    // which ends at 10.5.
    arrow.lineTo(15.5, 8.5);
    arrow.lineTo(11, 13.5);
    arrow.lineTo(11, 10.5);
    arrow.lineTo(7, 10.5);
    arrow.closeSubpath();
    p.setPen(QColor(20, 60, 20));
    p.setBrush(QColor(250, 250, 250));
    p.drawPath(arrow);
    return QIcon(pixmap);
}

// A target with rings: a destination; grey with a red bar while it is disabled.
QIcon DestinationImage(bool disabled)
{
    QPixmap pixmap = Canvas();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ring = disabled ? QColor(150, 150, 150) : QColor(200, 50, 40);
    const QColor fill = disabled ? QColor(225, 225, 225) : QColor(250, 235, 230);
    p.setPen(QPen(ring, 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    p.setBrush(ring);
    p.drawEllipse(QRectF(7, 7, 2, 2));
    if (disabled) {
        // The bar is drawn last so it lies over the rings. It runs corner to corner from lower
        // left to upper right with round ends.
        p.setPen(QPen(QColor(210, 20, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
    }
    return QIcon(pixmap);
}

} // namespace

std::vector<QIcon> SolutionTreeImages()
{
    const QIcon unknown = UnknownImage();
    const QIcon solution = SolutionImage();
    const QIcon project = ProjectImage();
    const QIcon task = TaskImage();
    const QIcon source = SourceImage();
    // Kinds 0 to 5 are unknown, solution, project, task, source and destination. Kind k shows
    // image 2k, or 2k + 1 when disabled, so a disabled destination is image 11.
    std::vector<QIcon> images{unknown, unknown, solution, solution, project, project, task, task,
        source, source, DestinationImage(false), DestinationImage(true)};
    // Spare places for kinds the tree does not know.
    images.insert(images.end(), 6, unknown);
    return images;
}
