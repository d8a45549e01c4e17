#pragma once
// A painted button: a text in its colour on a background colour inside a frame of a chosen style
// (0 none, 1 two-tone edge, 2 rectangle, 3 rounded rectangle, 4 ellipse).

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class CColorButtonX : public QAbstractButton {
    Q_OBJECT
public:
    explicit CColorButtonX(QWidget* parent = nullptr);

    // Paints the button into painter over rect (what paintEvent does on the widget).
    void DrawItem(QPainter& painter, const QRect& rect) const;

    int m_nDrawFormat = Qt::AlignCenter | Qt::TextSingleLine;
    QColor m_crBack = QColor(255, 255, 255);
    QColor m_crText = QColor(0, 0, 0);
    QColor m_crFrame = QColor(0, 0, 0);
    QString m_strText;
    QFont m_font;
    int m_nFrameStyle = 1;
    int m_nPenWidth = 1;

protected:
    void paintEvent(QPaintEvent* event) override;
};
