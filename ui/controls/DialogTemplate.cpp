#include "ui/controls/DialogTemplate.h"

#include "ui/controls/ControlIds.h"

#include <QFontMetrics>
#include <cmath>

namespace quillon {
namespace {

// Rounds a * b / c to the nearest integer, as MulDiv did.
int MulDiv(int a, int b, int c)
{
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

} // namespace

CDialogTemplate::CDialogTemplate(QWidget* dialog, const QFont& font) : m_pDialog(dialog)
{
    if (m_pDialog)
        m_pDialog->setFont(font);
    const QFontMetrics metrics(font);
    // Windows averaged the width of the 52 letters and rounded half up.
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_nBaseX = (letters / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

int CDialogTemplate::X(int units) const
{
    return MulDiv(units, m_nBaseX, 4);
}

int CDialogTemplate::Y(int units) const
{
    return MulDiv(units, m_nBaseY, 8);
}

QSize CDialogTemplate::Size(int cx, int cy) const
{
    return QSize(X(cx), Y(cy));
}

QRect CDialogTemplate::Rect(int x, int y, int cx, int cy) const
{
    // Both corners convert, as in a template, so neighbours meet without gaps or overlaps.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

void CDialogTemplate::PlaceWidget(QWidget* control, int id, const QRect& rect)
{
    if (!control)
        return;
    if (m_pDialog && control->parentWidget() != m_pDialog)
        control->setParent(m_pDialog);
    SetControlId(control, id);
    control->setGeometry(rect);
}

} // namespace quillon
