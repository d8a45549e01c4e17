/*
 * Qt implementation of the user-interface service, covering message boxes, the message pump and
 * the wait cursor. On the window thread a box runs modally. On any other thread the console
 * service answers instead and the question is logged. The pump handles events only on the window
 * thread and not under a CPumpBlock, and it reports whether the application is quitting.
 * Wait-cursor calls from other threads are queued to the service's thread, where a counter keeps a
 * single override cursor for any depth of nesting.
 */
#include "ui/app/QtUiService.h"

#include "model/log/LogFile.h"
#include "ui/app/PumpBlock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>

namespace quillon {
namespace {

// Keeps Escape from closing a box that offers neither Cancel nor OK alone (Yes and No), as a
// Windows box ignored it there.
class CEscapeBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Swallows every Escape key press sent to the box; other keys and events pass on.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return false;
    }
};

int AnswerOf(int button)
{
    // Maps Qt's button to the service's answer; any other value reads as Cancel.
    switch (button) {
    case QMessageBox::Ok: return kIdOk;
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    default: return kIdCancel;
    }
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

CQtUiService::CQtUiService(QObject* parent) : QObject(parent)
{
    // Without an application object neither the filter nor the aboutToQuit link is set up, and
    // m_bQuitting stays false.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { m_bQuitting = true; });
    }
}

CQtUiService::~CQtUiService()
{
    // Uninstalls itself only while still installed, leaving a service installed after it in place.
    if (&Ui() == this)
        SetUiService(nullptr);
    // A wait cursor still begun at destruction is restored once, matching the single override the
    // counter keeps.
    if (m_nWaitCursors > 0 && qApp)
        QApplication::restoreOverrideCursor();
}

void CQtUiService::SetMainWindow(QWidget* window)
{
    m_pMainWindow = window;
}

bool CQtUiService::OnWindowThread() const
{
    return qApp && QThread::currentThread() == qApp->thread();
}

bool CQtUiService::eventFilter(QObject* watched, QEvent* event)
{
    // A Quit event sent to the application makes PumpMessages report quitting from that moment.
    // The base result lets the event go on to the application.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
        m_bQuitting = true;
    return QObject::eventFilter(watched, event);
}

std::unique_ptr<QMessageBox> CQtUiService::MakeBox(QWidget* owner, const std::string& text,
    const std::string& caption, BoxButtons buttons, BoxIcon icon) const
{
    // An ownerless box gets the main window as parent while that window is shown, so the box is
    // placed over it.
    if (!owner && m_pMainWindow && m_pMainWindow->isVisible())
        owner = m_pMainWindow;
    auto box = std::make_unique<QMessageBox>(owner);
    box->setObjectName("MessageBox");
    box->setWindowTitle(Text(caption));
    // Box texts name files and servers; none of them is mark-up.
    box->setTextFormat(Qt::PlainText);
    box->setText(Text(text));
    switch (icon) {
    case kIconError: box->setIcon(QMessageBox::Critical); break;
    case kIconQuestion: box->setIcon(QMessageBox::Question); break;
    case kIconWarning: box->setIcon(QMessageBox::Warning); break;
    case kIconInformation: box->setIcon(QMessageBox::Information); break;
    case kIconNone: box->setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    QMessageBox::StandardButton first = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::NoButton;
    // Each case sets the buttons, the default and the escape button. Yes/No has no escape button
    // and gets the Escape blocker instead.
    switch (buttons) {
    case kBoxOk:
        escape = QMessageBox::Ok;
        break;
    case kBoxOkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case kBoxYesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        first = QMessageBox::Yes;
        escape = QMessageBox::Cancel;
        break;
    case kBoxYesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
        break;
    }
    box->setStandardButtons(standard);
    box->setDefaultButton(first);
    if (escape != QMessageBox::NoButton)
        box->setEscapeButton(escape);
    else
        box->installEventFilter(new CEscapeBlocker(box.get()));
    return box;
}

int CQtUiService::ShowBox(void* owner, const std::string& text, const std::string& caption,
    BoxButtons buttons, BoxIcon icon)
{
    if (!OnWindowThread()) {
        // No Qt box can be shown off the window thread, so the console service's answer is used
        // and the question and answer go to the log as a banner.
        CConsoleUi console;
        const int answer = console.MessageBox(owner, text, caption, buttons, icon);
        const char* answered = answer == kIdOk ? "OK" : answer == kIdNo ? "No" : "Cancel";
        CLogFile::WriteBanner("Box", caption + ": " + text + " (asked off the window thread; " +
            "answered " + answered + ")", true);
        return answer;
    }
    std::unique_ptr<QMessageBox> box =
        MakeBox(static_cast<QWidget*>(owner), text, caption, buttons, icon);
    // The QPointer goes null if the box is deleted while exec runs its own event loop.
    const QPointer<QMessageBox> alive(box.get());
    const int button = box->exec();
    if (!alive) {
        // Its owner went while it was open and took the box along.
        (void)box.release();
        return UnattendedAnswer(buttons);
    }
    return AnswerOf(button);
}

void CQtUiService::ErrorBox(const std::string& text, const std::string& caption)
{
    ShowBox(nullptr, text, caption, kBoxOk, kIconError);
}

int CQtUiService::ConfirmBox(const std::string& text, const std::string& caption)
{
    return ShowBox(nullptr, text, caption, kBoxYesNoCancel, kIconQuestion);
}

void CQtUiService::WarningBox(void* owner, const std::string& text, const std::string& caption)
{
    ShowBox(owner, text, caption, kBoxOk, kIconNone);
}

void CQtUiService::InfoBox(void* owner, const std::string& text, const std::string& caption)
{
    ShowBox(owner, text, caption, kBoxOk, kIconNone);
}

void CQtUiService::ErrorBox(void* owner, const std::string& text, const std::string& caption)
{
    ShowBox(owner, text, caption, kBoxOk, kIconError);
}

int CQtUiService::MessageBox(void* owner, const std::string& text, const std::string& caption,
    BoxButtons buttons, BoxIcon icon)
{
    return ShowBox(owner, text, caption, buttons, icon);
}

bool CQtUiService::PumpMessages()
{
    // Off the window thread nothing is processed and the result is always true.
    if (!OnWindowThread())
        return true;
    // Under a CPumpBlock no events are handled, but quitting is still reported.
    if (!CPumpBlock::IsBlocking())
        QCoreApplication::processEvents();
    return !m_bQuitting && !QCoreApplication::closingDown();
}

void CQtUiService::BeginWaitCursor()
{
    if (OnWindowThread())
        BeginWaitCursorHere();
    else
        QMetaObject::invokeMethod(this, [this] { BeginWaitCursorHere(); }, Qt::QueuedConnection);
}

void CQtUiService::EndWaitCursor()
{
    if (OnWindowThread())
        EndWaitCursorHere();
    else
        QMetaObject::invokeMethod(this, [this] { EndWaitCursorHere(); }, Qt::QueuedConnection);
}

void CQtUiService::BeginWaitCursorHere()
{
    // One override cursor however deep the nesting, so every end finds its begin.
    if (m_nWaitCursors++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUiService::EndWaitCursorHere()
{
    // An end without a matching begin is ignored, so the count never drops below zero.
    if (m_nWaitCursors == 0)
        return;
    if (--m_nWaitCursors == 0)
        QApplication::restoreOverrideCursor();
}

} // namespace quillon
