/*
 * Paints a button wholly by hand: paintEvent hands the widget's own rectangle to DrawItem, which
 * fills the background, draws the text inset by two pixels on each side, then draws the frame that
 * m_nFrameStyle picks with the frame colour and pen width. DrawItem can also paint into another
 * painter and rectangle.
 */
#include "app/controls/ColorButtonX.h"

#include "ui/controls/Fonts.h"

#include <QPainter>

CColorButtonX::CColorButtonX(QWidget* parent) : QAbstractButton(parent)
{
    // The face font's size is replaced at once by an 18-pixel size, which does not follow the
    // screen's resolution.
    m_font = quillon::FaceFont("Courier", 10);
    m_font.setPixelSize(18);
    m_font.setWeight(QFont::Normal);
}

void CColorButtonX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawItem(painter, rect());
}

void CColorButtonX::DrawItem(QPainter& painter, const QRect& rect) const
{
    painter.fillRect(rect, m_crBack);
    if (!m_strText.isEmpty()) {
        painter.setPen(m_crText);
        painter.setFont(m_font);
        painter.drawText(rect.adjusted(2, 2, -2, -2), m_nDrawFormat, m_strText);
    }
    // The frame lies on the outermost pixels of the rectangle (a QRect one pixel smaller draws
    // there).
    const QRect frame = rect.adjusted(0, 0, -1, -1);
    const QPoint topLeft = rect.topLeft();
    const QPoint topRight = rect.topRight();
    const QPoint bottomLeft = rect.bottomLeft();
    const QPoint bottomRight = rect.bottomRight();
    QPen pen(m_crFrame, m_nPenWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (m_nFrameStyle) {
    // Style 1: white on the left and top edges, the frame colour on the bottom and right, so the
    // button looks raised.
    case 1: {
        QPen white(Qt::white, m_nPenWidth);
        painter.setPen(white);
        painter.drawLine(bottomLeft, topLeft);
        painter.drawLine(topLeft, topRight);
        painter.setPen(pen);
        painter.drawLine(bottomLeft, bottomRight);
        painter.drawLine(bottomRight, topRight);
        break;
    }
    case 2:
        painter.drawRect(frame);
        break;
    case 3: {
        // A corner ellipse of half the height across is a radius of a quarter of the height.
        const qreal radius = rect.height() / 4.0;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawRoundedRect(frame, radius, radius);
        break;
    }
    case 4:
        painter.drawEllipse(frame);
        break;
    default:
        break;
    }
}
