/*
 * Builds a bar with two modes. In note mode it paints two caption and value bands beside the show
 * and clear buttons. In progress mode it hides those buttons and shows the indicator, the coloured
 * progress text and the progress bar. Bus messages in OnGuiMsg switch the mode and feed the text
 * and the bar. Positions go through a driver that either applies them at once or keeps them for
 * the display pacer's flush. A 100 ms timer drives the indicator's blinking. Init must follow
 * construction: it makes the bar and its driver, starts the timer and registers on the bus.
 */
#include "app/views/NoteBar.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgIds.h"
#include "ui/app/DisplayPacer.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/Fonts.h"
#include "ui/controls/ShownNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

// Indices into the system colours.
enum { kFace, kShadow, kDarkShadow, kHighlightEdge, kButtonText, kGrayText, kHighlight,
       kHighlightText, kMenu, kMenuText, kWindow, kWindowFrame, kWindowText, kActiveCaption,
       kInactiveCaption, kGradientActive, kGradientInactive, kCaptionText, kInactiveCaptionText };

// Icons 195 (a lamp), 197 (a sheet) and 198 (an eraser), drawn by the program.
QIcon NoteIcon(int id)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(32, 32, 32));
    // Any id other than 195 or 197 draws the eraser.
    if (id == 195) {
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(3, 1, 10, 10);
        p.fillRect(6, 11, 4, 4, QColor(128, 128, 128));
    } else if (id == 197) {
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 14);
        for (int y : {4, 7, 10})
            p.drawLine(5, y, 11, y);
    } else {
        p.setBrush(QColor(230, 120, 150));
        p.drawPolygon(QPolygon({QPoint(2, 10), QPoint(9, 3), QPoint(14, 8), QPoint(7, 15)}));
    }
    return QIcon(pixmap);
}

QToolButton* NoteButton(QWidget* parent, int id, int icon)
{
    auto* button = new QToolButton(parent);
    quillon::SetControlId(button, id);
    button->setIcon(NoteIcon(icon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

const std::vector<QColor>& CNoteBar::SystemColours()
{
    // The static local is built once, on the first call, so palette changes made later are never
    // seen.
    static const std::vector<QColor> colours = [] {
        const QPalette palette = QApplication::palette();
        auto c = [&](QPalette::ColorGroup group, QPalette::ColorRole role) {
            return palette.color(group, role);
        };
        const auto active = QPalette::Active;
        const auto inactive = QPalette::Inactive;
        // The entries follow the enum one for one, and paintEvent indexes them by that enum, so
        // inserting or reordering an entry shifts every colour after it. Several slots read the
        // same role; for example, kHighlight, kActiveCaption and kGradientActive are all the
        // active Highlight.
        return std::vector<QColor>{c(active, QPalette::Button), c(active, QPalette::Mid),
            c(active, QPalette::Shadow), c(active, QPalette::Light), c(active, QPalette::ButtonText),
            c(QPalette::Disabled, QPalette::Text), c(active, QPalette::Highlight),
            c(active, QPalette::HighlightedText), c(active, QPalette::Window),
            c(active, QPalette::WindowText), c(active, QPalette::Base), c(active, QPalette::Dark),
            c(active, QPalette::Text), c(active, QPalette::Highlight),
            c(inactive, QPalette::Highlight), c(active, QPalette::Highlight),
            c(inactive, QPalette::Highlight), c(active, QPalette::HighlightedText),
            c(inactive, QPalette::HighlightedText)};
    }();
    return colours;
}

CNoteBar::CNoteBar(QWidget* parent)
    : QWidget(parent),
      m_pShow(NoteButton(this, 1022, 197)),
      m_pClear(NoteButton(this, 1023, 198)),
      m_pIndicator(NoteButton(this, 1025, 195)),
      m_pText(new CColorButtonX(this))
{
    setObjectName(QString::number(kTemplateId));
    (void)SystemColours();
    quillon::SetControlId(m_pText, 1024);
    m_pShow->setToolTip("Show the run text");
    m_pClear->setToolTip("Clear the run text");
    connect(m_pShow, &QToolButton::clicked, this, [this] { OnShowText(); });
    connect(m_pClear, &QToolButton::clicked, this, [this] { OnClearText(); });
    // With 100 ms ticks, a blink countdown of 5 is about half a second and 3 is about 0.3 s.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    // The bar starts in note mode: the indicator and the text are hidden, and show and clear are
    // visible.
    SetProgressMode(false);
    // The driver exists only after Init, so the pacer's flush checks for it first.
    quillon::CDisplayPacer::Instance().Watch(this, [this] {
        if (m_pDriver)
            m_pDriver->Flush();
    });
}

CNoteBar::~CNoteBar()
{
    // The timer and the pacer callback are stopped before the members are destroyed, so neither
    // calls into the bar during its teardown.
    m_timer.stop();
    quillon::CDisplayPacer::Instance().Unwatch(this);
    Unregister();
}

void CNoteBar::Init(CZemDoc* document)
{
    m_pDocument = document;
    QFont font = quillon::FaceFont("MS Serif", 10);
    // A pixel size replaces the point size set just before, so the text is 16 pixels high on any
    // screen.
    font.setPixelSize(16);
    m_pText->m_font = font;
    m_bProgressMode = 0;
    const QColor face = SystemColours()[kFace];
    // An empty text drawn in the face colour on the face colour, with no blinking.
    SetProgressText(QString(), face, face, false);
    m_pText->m_nFrameStyle = 2;
    m_pText->m_crFrame = QColor(128, 128, 0);
    // The guard keeps a second Init from making a second bar and driver.
    if (!m_pBar) {
        m_pBar = new QProgressBar(this);
        quillon::SetControlId(m_pBar, 1);
        m_pBar->setTextVisible(false);
        // The two corner points give a bar 200 by 9 pixels; Layout later sets its real place.
        m_pBar->setGeometry(QRect(QPoint(0, 1), QPoint(199, 9)));
        m_pDriver = std::make_unique<quillon::CProgressBarDriver>(m_pBar);
        m_pBar->hide();
    }
    m_timer.start();
    Layout();
    SetProgressMode(false);
    Register("CNoteBar");
}

QToolButton* CNoteBar::Button(int id) const
{
    switch (id) {
    case 1022:
        return m_pShow;
    case 1023:
        return m_pClear;
    case 1025:
        return m_pIndicator;
    default:
        return nullptr;
    }
}

void CNoteBar::SetProgressMode(bool on)
{
    m_bProgressMode = on ? 1 : 0;
    m_pIndicator->setVisible(on);
    m_pText->setVisible(on);
    m_pShow->setVisible(!on);
    m_pClear->setVisible(!on);
    update();
    PumpMessages();
}

void CNoteBar::SetProgressText(const QString& text, const QColor& textColour,
    const QColor& backColour, bool blink)
{
    // When blinking starts, the indicator first toggles after five ticks (see OnTimer).
    m_bBlinking = blink ? 1 : 0;
    if (blink)
        m_nBlinkCountdown = 5;
    m_pText->m_crBack = backColour;
    m_pText->m_crText = textColour;
    // CR and LF are removed, not turned into spaces: "a\r\nb" shows as "ab".
    QString oneLine = text;
    oneLine.remove('\r');
    oneLine.remove('\n');
    m_pText->m_strText = oneLine;
    m_pText->update();
    PumpMessages();
}

void CNoteBar::ShowNoteTexts()
{
    if (!m_pDocument)
        return;
    m_strCaption1 = QString::fromStdString(m_pDocument->m_strT1);
    m_strValue1 = QString::fromStdString(m_pDocument->m_strT2);
    m_strCaption2 = QString::fromStdString(m_pDocument->m_strT3);
    // A node's name or its point's location.
    m_strValue2 = quillon::ShownName(m_pDocument->m_strT4);
    update();
}

void CNoteBar::OnClearText()
{
    if (!m_pDocument)
        return;
    m_pDocument->SetRunText(std::string());
    // Every view hears kChangeNoteTexts; the note view answers by showing the bar's texts and the
    // now empty run text again.
    m_pDocument->NotifyAll(nullptr, kChangeNoteTexts);
}

void CNoteBar::OnShowText()
{
    if (m_pDocument)
        ShowTextInNotepad(m_pDocument->m_strT5);
}

QRect CNoteBar::GetButtonSquare() const
{
    return m_pShow->geometry();
}

void CNoteBar::Layout()
{
    const QRect client = rect();
    const int l = client.left();
    const int t = client.top();
    const int r = client.right() + 1;
    const int b = client.bottom() + 1;
    // s is the button side: the height less 2. For a 36-pixel bar, b = 36 and s = 34. Clear then
    // sits at x = r - 35 and show at r - 69. The progress text is at (40, 2) and is r - 44 wide
    // and 22 high. The bar is at y = 26 and is 6 high.
    const int s = std::max(0, b - t - 2);
    m_pClear->setGeometry(r - 1 - s, t + 1, s, s);
    m_pShow->setGeometry(r - 1 - 2 * s, t + 1, s, s);
    m_pIndicator->setGeometry(l + 2, t + 1, s, s);
    m_pText->setGeometry(s + 6, t + 2, std::max(0, r - 4 - (s + 6)), std::max(0, b - 12 - (t + 2)));
    if (m_pBar)
        m_pBar->setGeometry(s + 6, b - 10, std::max(0, r - 4 - (s + 6)), 6);
}

void CNoteBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CNoteBar::paintEvent(QPaintEvent*)
{
    const std::vector<QColor>& colours = SystemColours();
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, colours[kWindow]);
    const bool focused = hasFocus();
    painter.fillRect(client, focused ? colours[kHighlight] : colours[kFace]);
    // The 3-D frame.
    painter.setPen(colours[kHighlightEdge]);
    painter.drawLine(client.topLeft(), client.topRight());
    painter.drawLine(client.topLeft(), client.bottomLeft());
    painter.setPen(colours[kShadow]);
    painter.drawLine(client.bottomLeft(), client.bottomRight());
    painter.drawLine(client.topRight(), client.bottomRight());
    // In progress mode only the frame is painted; the child widgets show everything else.
    if (m_bProgressMode)
        return;
    painter.setPen(focused ? colours[kWindow] : colours[kButtonText]);
    QFont normal = quillon::FaceFont("MS Sans Serif", 8);
    QFont bold = normal;
    bold.setBold(true);
    // Text stops 5 pixels short of the show button.
    const int textRight = GetButtonSquare().left() - 5;
    // With a 34-pixel button at y = 1, bottom() is 34, so secondBottom is 32 and the second band
    // spans y = 18 to 31.
    const int secondBottom = GetButtonSquare().bottom() + 1 - 3;
    const int flags = Qt::AlignBottom | Qt::AlignLeft | Qt::TextSingleLine;
    painter.setFont(bold);
    painter.drawText(QRect(QPoint(4, 0), QPoint(textRight, 17)), flags, m_strCaption1);
    painter.drawText(QRect(QPoint(4, 18), QPoint(textRight, secondBottom - 1)), flags, m_strCaption2);
    painter.setFont(normal);
    // The values start at x = 75, and both bands stop at textRight, so a long caption is
    // overlapped by its value.
    painter.drawText(QRect(QPoint(75, 0), QPoint(textRight, 17)), flags, m_strValue1);
    painter.drawText(QRect(QPoint(75, 18), QPoint(textRight, secondBottom - 1)), flags, m_strValue2);
}

void CNoteBar::keyPressEvent(QKeyEvent* event)
{
    // Accepting these keys keeps them from propagating to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CNoteBar::OnGuiMsg(CMsg* msg)
{
    // Only progress messages for the run bar are handled; all other messages are ignored.
    if (msg->GetId() != MSG_PROGRESS || msg->GetC().GetInt() != PROGRESS_BAR_RUN)
        return;
    switch (msg->GetCode()) {
    case PROGRESS_SHOW:
        m_bProgressShown = 1;
        if (m_pBar)
            m_pBar->show();
        SetProgressMode(true);
        break;
    case PROGRESS_HIDE:
        m_bProgressShown = 0;
        if (m_pBar) {
            m_pBar->hide();
            // The position goes back to 0, so the next show starts with an empty bar.
            m_pDriver->Apply(PROGRESS_POSITION, 0, 0);
        }
        SetProgressMode(false);
        break;
    case PROGRESS_TEXT:
        // Run progress text is always yellow on grey and does not blink.
        SetProgressText(QString::fromStdString(msg->GetA().GetText()), QColor(255, 255, 0),
            QColor(128, 128, 128), false);
        break;
    case PROGRESS_POSITION:
    case PROGRESS_RANGE:
        if (!m_pDriver)
            break;
        // A paced run's bar shows its last position at the next pump.
        if (quillon::CDisplayPacer::Instance().IsPacing())
            m_pDriver->Keep(msg->GetCode(), msg->GetA().GetInt(), msg->GetB().GetInt());
        else
            m_pDriver->Apply(msg->GetCode(), msg->GetA().GetInt(), msg->GetB().GetInt());
        break;
    default:
        break;
    }
}

void CNoteBar::OnTimer()
{
    // While blinking, the indicator stays shown for 5 ticks and hidden for 3. Without blinking the
    // countdown still runs down to 0, but nothing toggles.
    if (m_nBlinkCountdown > 0)
        --m_nBlinkCountdown;
    if (m_bBlinking && m_nBlinkCountdown == 0) {
        if (m_pIndicator->isVisible()) {
            m_pIndicator->hide();
            m_nBlinkCountdown = 3;
        } else {
            m_pIndicator->show();
            m_nBlinkCountdown = 5;
        }
    }
}
