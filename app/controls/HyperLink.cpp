/*
 * Makes a QLabel act as a link. PreSubclassWindow ties the label's text and target to each other
 * and sets the underline, size, cursor, tool tip and colour. Enter and leave events flip m_bOver
 * and recolour the text. A left click runs OpenTarget, which uses the installed launcher or else
 * xdg-open. When the status comes back, OpenTarget marks the link visited or beeps and shows
 * ErrorText. A single launcher is shared by every link.
 */
#include "app/controls/HyperLink.h"

#include "platform/desktop/UiService.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>

namespace {

// The target a link holds before anything sets it; PreSubclassWindow and SetLinkTarget treat it as
// no target.
constexpr const char* kNoTarget = "<null>";
// xdg-open's statuses.
constexpr int kStatusNotFound = 2;
constexpr int kStatusNoTool = 3;

CHyperLink::Launcher& InstalledLauncher()
{
    // Function-local static: it is empty until SetLauncher fills it.
    static CHyperLink::Launcher launcher;
    return launcher;
}

// xdg-open with an argument vector; the window goes on while it runs.
void LaunchWithXdgOpen(const std::string& target, std::function<void(int)> done)
{
    // The process has no parent: it deletes itself once it finishes or fails to start, so it can
    // outlive the link.
    auto* process = new QProcess();
    QObject::connect(process, &QProcess::finished, process,
        [process, done](int code, QProcess::ExitStatus status) {
            done(status == QProcess::NormalExit ? code : -1);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, done](QProcess::ProcessError error) {
            // A process that started ends in finished, which reports there; only a failed start
            // never reaches finished, so it reports here, once.
            if (error != QProcess::FailedToStart)
                return;
            done(-1);
            process->deleteLater();
        });
    process->start("xdg-open", {QString::fromStdString(target)});
}

} // namespace

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent)
{
}

void CHyperLink::SetLauncher(Launcher launcher)
{
    InstalledLauncher() = std::move(launcher);
}

void CHyperLink::PreSubclassWindow()
{
    const std::string text = this->text().toStdString();
    // A target that is still unset takes the label's text; an empty text leaves it at "<null>".
    if (m_strTarget.empty() || m_strTarget == kNoTarget) {
        if (!text.empty())
            m_strTarget = text;
    }
    if (text.empty() && m_strTarget != kNoTarget)
        setText(QString::fromStdString(m_strTarget));
    QFont linkFont = font();
    linkFont.setUnderline(m_bUnderline != 0);
    setFont(linkFont);
    m_bSubclassed = true;
    AutoSize();
    // The platform's pointing hand stands for the link cursor.
    setCursor(Qt::PointingHandCursor);
    m_strTipText = m_strTarget;
    setToolTip(QString::fromStdString(m_strTipText));
    ApplyColour();
}

void CHyperLink::SetLinkTarget(const std::string& target)
{
    m_strTarget = target;
    if (!m_bSubclassed)
        return;
    AutoSize();
    // A tool tip text that is already set stays; only an empty or "<null>" one takes the new
    // target.
    if (m_strTipText.empty() || m_strTipText == kNoTarget)
        m_strTipText = target;
    setToolTip(QString::fromStdString(m_strTipText));
}

void CHyperLink::AutoSize()
{
    if (!m_bSubclassed || !m_bAutoSize)
        return;
    const QSize size = QFontMetrics(font()).size(Qt::TextSingleLine, text());
    QRect rect = geometry();
    const Qt::Alignment align = alignment();
    // Centred vertically: a box 30 pixels high with text 16 pixels high moves its top down by 7,
    // then shrinks to 16.
    if (align & Qt::AlignVCenter) {
        const int dy = (rect.height() - size.height()) / 2;
        rect.setTop(rect.top() + dy);
    }
    rect.setHeight(size.height());
    if (align & Qt::AlignHCenter) {
        const int dx = (rect.width() - size.width()) / 2;
        rect.setLeft(rect.left() + dx);
        rect.setWidth(size.width());
    } else if (align & Qt::AlignRight) {
        rect.setLeft(rect.right() + 1 - size.width());
    } else {
        rect.setWidth(size.width());
    }
    setGeometry(rect);
}

// Hover wins over visited, and visited wins over the plain link colour.
QColor CHyperLink::CurrentColour() const
{
    if (m_bOver)
        return m_crHover;
    return m_bVisited ? m_crVisited : m_crLink;
}

void CHyperLink::ApplyColour()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, CurrentColour());
    setPalette(palette);
    update();
}

void CHyperLink::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    m_bOver = 1;
    ApplyColour();
}

void CHyperLink::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    m_bOver = 0;
    ApplyColour();
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release that is still over the label opens the target, so dragging off
    // the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenTarget();
}

std::string CHyperLink::ErrorText(int status)
{
    // -1 is what the xdg-open path reports when the process could not start or did not exit
    // normally.
    if (status == -1 || status == kStatusNoTool)
        return "There is no application associated\nwith the given filename extension.";
    if (status == kStatusNotFound)
        return "The specified file was not found.";
    return "Unknown Error (" + std::to_string(status) + ") occurred.";
}

void CHyperLink::OpenTarget()
{
    // The status comes back later; the QPointer makes done do nothing if the link is destroyed in
    // the meantime.
    QPointer<CHyperLink> self(this);
    auto done = [self](int status) {
        if (!self)
            return;
        if (status == 0) {
            self->m_bVisited = 1;
            self->ApplyColour();
            return;
        }
        QApplication::beep();
        quillon::Ui().MessageBox(self.data(), "Unable to open hyperlink:\n\n" + ErrorText(status),
            "Parvelle", quillon::kBoxOk, quillon::kIconWarning);
    };
    if (InstalledLauncher())
        InstalledLauncher()(m_strTarget, done);
    else
        LaunchWithXdgOpen(m_strTarget, done);
}
