#pragma once
// Places controls the way a dialog template did: positions and sizes in dialog units of the
// template's font, converted as Windows converted them (x times the font's average character
// width / 4, y times its character height / 8), so a dialog keeps its proportions in any font.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace quillon {

class CDialogTemplate {
public:
    // The dialog takes the font; the units come from it.
    CDialogTemplate(QWidget* dialog, const QFont& font);

    // The average character width and the character height of the font, in pixels.
    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }
    int X(int units) const;
    int Y(int units) const;
    QSize Size(int cx, int cy) const;
    QRect Rect(int x, int y, int cx, int cy) const;

    // Makes the control a child of the dialog at the rectangle, named by its id.
    template <class T>
    T* Place(T* control, int id, int x, int y, int cx, int cy)
    {
        PlaceWidget(control, id, Rect(x, y, cx, cy));
        return control;
    }

private:
    void PlaceWidget(QWidget* control, int id, const QRect& rect);

    QWidget* m_pDialog;
    int m_nBaseX;
    int m_nBaseY;
};

} // namespace quillon
