/*
 * Paints the 16 by 15 tool bar image of one command id on a transparent pixmap with a dark ink
 * pen; an id without a case gives a fully transparent icon.
 */
#include "app/frame/ToolBarIcons.h"

#include "app/doc/AppCommands.h"
#include "ui/commands/CommandIds.h"

#include <QPainter>
#include <QPixmap>

QIcon ToolBarIcon(int id)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor ink(32, 32, 32);
    p.setPen(ink);
    // With the 1-pixel pen the outline of drawRect(x,y,w,h) covers w+1 by h+1 pixels, so
    // drawRect(4,1,9,11) spans columns 4 to 13.
    switch (id) {
    case ID_SOLUTION_MANAGER: // a stack of two sheets
        p.fillRect(4, 1, 9, 11, QColor(255, 255, 224));
        p.drawRect(4, 1, 9, 11);
        // The front sheet is filled after the back sheet's outline, so it hides the overlap and
        // the two read as a stack.
        p.fillRect(1, 3, 9, 11, Qt::white);
        p.drawRect(1, 3, 9, 11);
        break;
    case quillon::ID_FILE_OPEN: // an open folder
        p.fillRect(1, 4, 13, 9, QColor(240, 200, 80));
        p.drawRect(1, 4, 13, 9);
        p.drawLine(1, 4, 4, 2);
        p.drawLine(4, 2, 7, 2);
        break;
    case quillon::ID_FILE_SAVE: // a disk
        p.fillRect(1, 1, 13, 13, QColor(40, 70, 160));
        p.fillRect(4, 1, 7, 5, Qt::white);
        p.fillRect(3, 9, 9, 5, QColor(200, 200, 200));
        break;
    case ID_RUN: // a green triangle
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(13, 7), QPoint(4, 13)}));
        break;
    case ID_STOP: // a red square
        p.fillRect(3, 2, 10, 10, QColor(200, 0, 0));
        p.drawRect(3, 2, 10, 10);
        break;
    case ID_WIZARD: // a wand with a star
        p.drawLine(2, 13, 10, 5);
        // The star's two strokes take their own colour only after the wand's shaft has used the
        // ink.
        p.setPen(QColor(220, 160, 0));
        p.drawLine(12, 1, 12, 7);
        p.drawLine(9, 4, 15, 4);
        break;
    case ID_VIEW_LARGEICON: // thumbnails: four big squares
        // Four 5 by 5 outlines at x 1 and 9, y 1 and 8; each covers 6 pixels, so the lower row
        // spans y 8 to 13 of the 15.
        for (int x : {1, 9})
            for (int y : {1, 8})
                p.drawRect(x, y, 5, 5);
        break;
    case ID_VIEW_SMALLICON: // icons: a grid of small squares
        for (int x : {1, 6, 11})
            for (int y : {1, 6, 11})
                p.drawRect(x, y, 2, 2);
        break;
    case ID_VIEW_LIST: // list: rows with a bullet
        for (int y : {2, 6, 10}) {
            p.drawRect(1, y, 2, 2);
            p.drawLine(5, y + 1, 14, y + 1);
        }
        break;
    case ID_VIEW_DETAILS: // details: rows with columns
        for (int y : {2, 6, 10}) {
            p.drawLine(1, y + 1, 7, y + 1);
            p.drawLine(9, y + 1, 14, y + 1);
        }
        break;
    case quillon::ID_APP_ABOUT: // a question mark
        p.setFont(QFont("Sans", 10, QFont::Bold));
        p.setPen(QColor(0, 0, 160));
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, "?");
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}
