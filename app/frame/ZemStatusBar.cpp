#include "app/frame/ZemStatusBar.h"

#include "app/frame/KeyboardLocks.h"
#include "ui/controls/ControlIds.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

constexpr int kIndicatorMs = 250;
// The room right of the last pane.
constexpr int kRightMargin = 3;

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
    // Without a size grip the last pane would reach the window's edge, its right border cut off.
    setContentsMargins(0, 0, kRightMargin, 0);
    m_pPane0 = new QLabel(this);
    m_pPane0->setObjectName("pane0");
    // File names and site addresses: a name that looks like mark-up reads as it is.
    m_pPane0->setTextFormat(Qt::PlainText);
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
    m_pWideBar->installEventFilter(this);
    m_pCap->installEventFilter(this);
    LayoutProgress();
    // Where the lock states can be read at all, the panes follow them as the keys are pressed.
    if (quillon::ReadKeyboardLocks()) {
        UpdateIndicators();
        connect(&m_indicatorTimer, &QTimer::timeout, this, [this] { UpdateIndicators(); });
        m_indicatorTimer.start(kIndicatorMs);
    }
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
    // Side by side between the status text and the indicators, neither over the other: the right
    // bar, 180 pixels, next to the indicators; the wide bar over the rest of the pane but the part
    // the status text keeps at its left.
    const QRect client = rect();
    const int t = client.top();
    const int b = client.bottom() + 1;
    const int indicators = m_pCap->geometry().left() > client.left() ? m_pCap->geometry().left()
                                                                      : client.right() + 1 - 111;
    const int gap = 4;
    const int rightWidth = std::min(180, std::max(0, (indicators - client.left()) / 3));
    const int rightLeft = indicators - gap - rightWidth;
    m_pRightBar->setGeometry(rightLeft, t + 2, rightWidth, b - t - 3);
    const int textWidth = (rightLeft - client.left()) / 2;
    const int wideLeft = client.left() + textWidth;
    m_pWideBar->setGeometry(wideLeft, t + 2, std::max(0, rightLeft - gap - wideLeft), b - t - 3);
    m_pPane0->setMaximumWidth(m_pWideBar->isVisible() ? std::max(0, textWidth - gap) : QWIDGETSIZE_MAX);
}

void CZemStatusBar::UpdateIndicators()
{
    const std::optional<quillon::KeyboardLocks> locks = quillon::ReadKeyboardLocks();
    const struct {
        QLabel* pane;
        const char* text;
        bool on;
    } panes[] = {{m_pCap, "CAP", locks && locks->caps}, {m_pNum, "NUM", locks && locks->num},
        {m_pScrl, "SCRL", locks && locks->scroll}};
    for (const auto& pane : panes) {
        const QString text = pane.on ? QString(pane.text) : QString();
        if (pane.pane->text() != text)
            pane.pane->setText(text);
    }
}

void CZemStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayoutProgress();
}

bool CZemStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    // The status text gives up the room of the wide bar only while that bar shows; the bars follow
    // the indicators wherever the status bar's layout puts them.
    const QEvent::Type type = event->type();
    if ((watched == m_pWideBar && (type == QEvent::Show || type == QEvent::Hide))
        || (watched == m_pCap && (type == QEvent::Move || type == QEvent::Resize)))
        LayoutProgress();
    return QStatusBar::eventFilter(watched, event);
}
