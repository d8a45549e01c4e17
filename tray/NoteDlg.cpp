/*
 * Keeps the read-only details window. Create builds the edit once and places the still-hidden
 * window. SetText stores the text and, only when the window is hidden, sizes it with FitToText,
 * centres it with PlaceOverOwner and shows it. Every resize runs Layout, which keeps the edit
 * filling the client area inside kMargin.
 */
#include "tray/NoteDlg.h"

#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The made size in dialog-template units, turned into pixels by CDialogTemplate with the template
// font; FitToText never returns less than it.
constexpr int kWidthUnits = 366;
constexpr int kHeightUnits = 106;

} // namespace

CNoteDlg::CNoteDlg(QWidget* parent) : QDialog(parent), m_icon(":/icons/141.png")
{
    setObjectName("CNoteDlg");
}

CNoteDlg::~CNoteDlg() = default;

bool CNoteDlg::Create(QWidget* parent)
{
    // A second call keeps the existing edit and window and still reports success.
    if (m_pEdit)
        return true;
    setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle("Properties");
    setSizeGripEnabled(true);
    const quillon::CDialogTemplate units(this, quillon::DialogTemplateFont());
    m_made = units.Size(kWidthUnits, kHeightUnits);
    resize(m_made);

    m_pEdit = new QPlainTextEdit(this);
    quillon::SetControlId(m_pEdit, IDC_NOTE);
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pEdit->setFont(quillon::FaceFont("Courier", 8));

    PlaceOverOwner();
    Layout();
    return true;
}

QSize CNoteDlg::FitToText() const
{
    if (!m_pEdit)
        return size();
    const QFontMetrics metrics(m_pEdit->font());
    // The details end their lines with CR LF.
    const QStringList lines = QString::fromStdString(m_strNote).split('\n');
    int widest = 0;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    // The edit's frame, its document's margins, its scroll bars (always on) and the window's own
    // margin around the edit.
    const int scrollBar = m_pEdit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pEdit);
    const int frame = 2 * m_pEdit->frameWidth();
    const int document = 2 * int(std::ceil(m_pEdit->document()->documentMargin()));
    const int extra = frame + document + scrollBar + 2 * kMargin;
    // A few pixels to spare, so that the last character never lands under the scroll bar.
    QSize wanted(widest + extra + metrics.averageCharWidth(), int(lines.size()) * metrics.lineSpacing() + extra + 2);
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (screen) {
        // The size is bounded first and expanded second, so the made size wins even on a screen
        // whose three quarters are smaller than it.
        const QSize room = screen->availableGeometry().size() * 3 / 4;
        wanted = wanted.boundedTo(room);
    }
    return wanted.expandedTo(m_made);
}

void CNoteDlg::PlaceOverOwner()
{
    const QWidget* owner = parentWidget();
    const QScreen* screen = owner ? owner->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QPoint middle = owner && owner->isVisible() ? owner->frameGeometry().center() : available.center();
    QRect placed(QPoint(0, 0), frameGeometry().size());
    placed.moveCenter(middle);
    if (available.isValid()) {
        // Right and bottom are pulled in before left and top, so a window larger than the screen
        // keeps its top-left corner on screen; without a screen the rect is invalid and nothing is
        // clamped.
        placed.moveRight(std::min(placed.right(), available.right()));
        placed.moveBottom(std::min(placed.bottom(), available.bottom()));
        placed.moveLeft(std::max(placed.left(), available.left()));
        placed.moveTop(std::max(placed.top(), available.top()));
    }
    move(placed.topLeft());
}

void CNoteDlg::HideIfVisible()
{
    if (m_pEdit && isVisible())
        hide();
}

void CNoteDlg::SetText(const std::string& text)
{
    m_strNote = text;
    // Before Create the text is only stored.
    if (!m_pEdit)
        return;
    m_pEdit->setPlainText(QString::fromStdString(m_strNote));
    // A window that is already shown keeps its size and place; only its text changes.
    if (isHidden()) {
        resize(FitToText());
        PlaceOverOwner();
        showNormal();
        // Again with its frame, which a window gets only once shown.
        PlaceOverOwner();
        update();
    }
}

void CNoteDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CNoteDlg::Layout()
{
    if (!m_pEdit)
        return;
    setWindowIcon(m_icon);
    // For a 400×200 client area the edit sits at (2,2) and is 396×196.
    m_pEdit->setGeometry(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}
