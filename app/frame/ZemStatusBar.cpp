#include "app/frame/ZemStatusBar.h"

#include "ui/controls/ControlIds.h"

#include <QResizeEvent>

namespace {

QLabel* Indicator(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Wide enough for its text; the text shows only where the platform tells the key's state.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(" SCRL "));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QProgressBar* ProgressBar(int id, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    quillon::SetControlId(bar, id);
    bar->setTextVisible(false);
    bar->hide();
    bar->setGeometry(QRect(QPoint(0, 1), QPoint(199, 9)));
    return bar;
}

} // namespace

CZemStatusBar::CZemStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    m_pPane0 = new QLabel(this);
    m_pPane0->setObjectName("pane0");
    addWidget(m_pPane0, 1);
    m_pCap = Indicator("CAP", this);
    m_pNum = Indicator("NUM", this);
    m_pScrl = Indicator("SCRL", this);
    addPermanentWidget(m_pCap);
    addPermanentWidget(m_pNum);
    addPermanentWidget(m_pScrl);
    m_pRightBar = ProgressBar(1, this);
    m_pWideBar = ProgressBar(2, this);
    m_pRightDriver = std::make_unique<quillon::CProgressBarDriver>(m_pRightBar);
    m_pWideDriver = std::make_unique<quillon::CProgressBarDriver>(m_pWideBar);
    // The bars were made hidden; the drivers start them at 0 of 100.
    m_pRightBar->hide();
    m_pWideBar->hide();
    LayoutProgress();
}

CZemStatusBar::~CZemStatusBar() = default;

void CZemStatusBar::SetPaneText(const QString& text)
{
    m_pPane0->setText(text);
}

QString CZemStatusBar::GetPaneText() const
{
    return m_pPane0->text();
}

void CZemStatusBar::LayoutProgress()
{
    if (!m_pRightBar || !m_pWideBar)
        return;
    const QRect client = rect();
    const int r = client.right() + 1;
    const int t = client.top();
    const int b = client.bottom() + 1;
    m_pRightBar->setGeometry(r - 311, t + 2, 180, b - t - 3);
    m_pWideBar->setGeometry(client.left(), t, r - 111 - client.left(), b - t - 1);
    // The right bar was made first and stays above the wide one.
    m_pWideBar->raise();
    m_pRightBar->raise();
}

void CZemStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayoutProgress();
}
