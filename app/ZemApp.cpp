#include "app/ZemApp.h"

#include "app/doc/AppCommands.h"
#include "app/doc/DocSeams.h"
#include "app/log/LogFileDlg.h"
#include "app/project/ProjectDlg.h"
#include "app/pages/FrmFromTo.h"
#include "app/views/ViewPages.h"
#include "app/wizard/NetworkBrowseDlg.h"
#include "app/wizard/ScheduleSheet.h"
#include "app/wizard/WizardSheet.h"
#include "app/doc/ZemDoc.h"
#include "app/ftp/FrmFtpBrowse.h"
#include "app/shell/FrmShellBrowse.h"
#include "app/frame/AboutDlg.h"
#include "app/frame/MainFrame.h"
#include "app/tree/FrmLeftView.h"
#include "database/setup/DatabaseSetup.h"
#include "model/app/AppSettings.h"
#include "model/app/CheckInstance.h"
#include "model/bus/MsgBox.h"
#include "model/log/LogFile.h"
#include "platform/process/EndSignals.h"
#include "platform/desktop/UiService.h"
#include "ui/app/QtUiService.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often the end without asking looks again whether the window can close.
constexpr int kEndingStepMs = 50;

// The signal pipe's two ends (-1 without one), made when the signals are taken over.
int g_signalEnds[2] = {-1, -1};
// Its write end; the handler does nothing but write the signal's number to it.
volatile sig_atomic_t g_signalWriteEnd = -1;

extern "C" void OnTerminateSignal(int signal)
{
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    if (g_signalWriteEnd >= 0)
        (void)!write(g_signalWriteEnd, &byte, 1);
    errno = saved;
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal " + std::to_string(signal);
    }
}

// The user interface while the program ends with no one there: boxes are not shown but written to
// the log with the answer no one would object to; the pump and the wait cursor are the program's.
class CEndingUi : public quillon::IUiService {
public:
    CEndingUi(quillon::IUiService& attended, std::string reason)
        : m_attended(attended), m_strReason(std::move(reason))
    {
    }

    void ErrorBox(const std::string& text, const std::string& caption) override
    {
        Answer(text, caption, quillon::kBoxOk);
    }
    int ConfirmBox(const std::string& text, const std::string& caption) override
    {
        return Answer(text, caption, quillon::kBoxYesNoCancel);
    }
    void WarningBox(void*, const std::string& text, const std::string& caption) override
    {
        Answer(text, caption, quillon::kBoxOk);
    }
    void InfoBox(void*, const std::string& text, const std::string& caption) override
    {
        Answer(text, caption, quillon::kBoxOk);
    }
    void ErrorBox(void*, const std::string& text, const std::string& caption) override
    {
        Answer(text, caption, quillon::kBoxOk);
    }
    int MessageBox(void*, const std::string& text, const std::string& caption,
        quillon::BoxButtons buttons, quillon::BoxIcon) override
    {
        return Answer(text, caption, buttons);
    }
    bool PumpMessages() override { return m_attended.PumpMessages(); }
    void BeginWaitCursor() override { m_attended.BeginWaitCursor(); }
    void EndWaitCursor() override { m_attended.EndWaitCursor(); }

private:
    int Answer(const std::string& text, const std::string& caption, quillon::BoxButtons buttons)
    {
        const int answer = quillon::UnattendedAnswer(buttons);
        const char* answered =
            answer == quillon::kIdOk ? "OK" : answer == quillon::kIdNo ? "No" : "Cancel";
        CLogFile::WriteBanner("Box", caption + ": " + text + " (not shown: the program was ended by " +
            m_strReason + "; answered " + answered + ")", true);
        return answer;
    }

    quillon::IUiService& m_attended;
    const std::string m_strReason;
};

// Cancels the menus and dialogs that are open: each modal loop ends once the calls made inside it
// return to it.
void CancelOpenDialogs()
{
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            break;
        popup->close();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace

CZemApp::CZemApp()
{
    AddCommands();
    m_about = [this] {
        parvelle::CAboutDlg about(GetMainFrame());
        about.DoModal();
    };
}

CZemApp::~CZemApp()
{
    if (!m_bExited && m_pTemplate)
        ExitInstance();
    if (m_pSignalNotifier) {
        quillon::ReleaseEndSignals();
        g_signalWriteEnd = -1;
        // The notifier goes before the descriptor it watches.
        delete m_pSignalNotifier;
        ::close(g_signalEnds[0]);
        ::close(g_signalEnds[1]);
        g_signalEnds[0] = g_signalEnds[1] = -1;
    }
    if (m_pEndingUi && &quillon::Ui() == m_pEndingUi.get())
        quillon::SetUiService(m_pUiBefore);
}

CZemDoc* CZemApp::GetDocument() const
{
    return m_pTemplate ? static_cast<CZemDoc*>(m_pTemplate->GetDocument()) : nullptr;
}

CMainFrame* CZemApp::GetMainFrame() const
{
    return m_pTemplate ? static_cast<CMainFrame*>(m_pTemplate->GetFrame()) : nullptr;
}

void CZemApp::InstallDialogs()
{
    CZemDocSeams& seams = ZemDocSeams();
    seams.solutionManager = [this](CZemDoc&, CProject& chosen) {
        CProjectDlg dialog(GetMainFrame());
        const int result = dialog.DoModal();
        chosen = dialog.GetChosenProject();
        return result;
    };
    seams.logFile = [this](CZemDoc&) {
        CLogFileDlg dialog(GetMainFrame());
        dialog.DoModal();
    };
    seams.networkBrowse = [](CZemDoc&) {
        CNetworkBrowseDlg dialog;
        dialog.DoModal();
    };
    RegisterSolutionTreePage();
    InstallDocumentSheets();
    SetViewPage(kPageTransactions,
        [](CZemDoc* document, QWidget* parent) { return new CFrmFromTo(parent, document); });
    CFrmFtpBrowse::Register();
    CFrmShellBrowse::Register();
}

void InstallDocumentSheets()
{
    CZemDocSeams& seams = ZemDocSeams();
    seams.wizardSheet = [](CZemItem& item, CZemNode* node, int mode, QWidget* parent,
                            int* pageIndex, CDBScheduleObj& row) {
        CWizardSheet sheet(&item, node, mode, parent, pageIndex);
        sheet.GetScheduleRow() = row;
        const int result = sheet.DoModal();
        row = sheet.GetScheduleRow();
        return result;
    };
    seams.scheduleSheet = [](CDBScheduleObj& row, QWidget* parent) {
        CScheduleSheet sheet(row, parent);
        const int result = sheet.DoModal();
        row = sheet.GetScheduleRow();
        return result;
    };
    seams.wizard = [](CZemDoc& document) { document.RunWizard(); };
}

void CZemApp::AddCommands()
{
    AddCommand(quillon::ID_APP_ABOUT, [this] {
        if (m_about)
            m_about();
    });
    AddCommandUpdate(quillon::ID_APP_ABOUT,
        [this](quillon::CCommandState& state) { state.Enable(m_about != nullptr); });
    AddCommand(quillon::ID_FILE_NEW, [this] { OnFileNew(); });
    AddCommand(quillon::ID_FILE_OPEN, [this] {
        const QString path = QFileDialog::getOpenFileName(GetMainFrame(), "Open",
            QString::fromStdString(CAppSettings::GetProjectsFolder()));
        if (!path.isEmpty())
            OpenDocumentFile(path.toStdString());
    });
    AddCommandRange(ID_FILE_MRU_FIRST, ID_FILE_MRU_FIRST + kRecentFiles - 1, [this](int id) {
        const auto& entries = m_recentFiles.GetEntries();
        const size_t index = static_cast<size_t>(id - ID_FILE_MRU_FIRST);
        if (index < entries.size())
            OpenDocumentFile(std::string(entries[index]));
    });
}

bool CZemApp::OpenDocumentFile(const std::string& path)
{
    return m_pTemplate && m_pTemplate->OpenDocumentFile(path);
}

void CZemApp::OnFileNew()
{
    OpenDocumentFile(std::string());
}

bool CZemApp::InitInstance(const QStringList& arguments)
{
    m_recentFiles.ReadList();
    CAppSettings::LoadSettings();

    m_pInstance = std::make_unique<CCheckInstance>("Parvelle");
    if (m_pInstance->AlreadyExists()) {
        quillon::Ui().MessageBox(nullptr, "The application is already running", "Parvelle",
            quillon::kBoxOk, quillon::kIconWarning);
        // Nothing of this start is written: the running copy owns the log and the settings.
        m_bExited = true;
        return false;
    }

    // The user's folders first: on a first start the log's folder is made here.
    std::string error;
    const bool prepared = PrepareUserData(error);
    CLogFile::EnableFromOptions("LOG", "LOG");
    CLogFile::Open(CAppSettings::GetLogFilePath());
    CLogFile::LogAppStart(std::string());

    InstallDialogs();
    if (!prepared)
        CLogFile::WriteBanner("==Setup", error, true);
    // Without a database the program starts all the same; the engine keeps its failure text.
    (void)m_engine.Open();

    m_pTemplate = std::make_unique<CSingleDocTemplate>(
        [this] {
            auto document = std::make_unique<CZemDoc>(m_engine.GetDatabase());
            if (IsEndingWithoutAsking())
                document->EndWithoutAsking(m_strEndReason);
            return document;
        },
        [this](CDocument* document) -> CFrameWnd* {
            return new CMainFrame(static_cast<CZemDoc*>(document), this, &m_recentFiles);
        },
        &m_recentFiles);

    const QString file = arguments.size() > 1 ? arguments.at(1) : QString();
    if (!OpenDocumentFile(file.toStdString())) {
        ExitInstance();
        return false;
    }
    CMainFrame* frame = GetMainFrame();
    if (auto* service = dynamic_cast<quillon::CQtUiService*>(&quillon::Ui()))
        service->SetMainWindow(frame);
    frame->show();
    frame->raise();
    // An end asked for while the program was starting goes on from the program's loop.
    m_bStarted = true;
    return true;
}

int CZemApp::ExitInstance()
{
    if (m_bExited)
        return 0;
    m_bExited = true;
    // The document and its engine work on the application engine's connection: they end first.
    if (m_pTemplate) {
        if (CDocument* document = m_pTemplate->GetDocument())
            document->OnCloseDocument();
        m_pTemplate.reset();
    }
    CMsgBox::Instance().Remove(&m_engine);
    // Through the connection's own class, which ends its statements before the connection.
    m_engine.Close();
    CLogFile::LogAppExit(std::string());
    CLogFile::Flush(std::string());
    CLogFile::Close();
    CAppSettings::SaveSettings();
    return 0;
}

void CZemApp::CatchEndSignals()
{
    if (g_signalEnds[1] >= 0)
        return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalEnds) != 0) {
        g_signalEnds[0] = g_signalEnds[1] = -1;
        return;
    }
    fcntl(g_signalEnds[0], F_SETFL, O_NONBLOCK);
    fcntl(g_signalEnds[1], F_SETFL, O_NONBLOCK);
    g_signalWriteEnd = g_signalEnds[1];
    quillon::CatchEndSignals(OnTerminateSignal);
}

void CZemApp::InstallSignalHandlers()
{
    CatchEndSignals();
    if (g_signalEnds[0] < 0 || m_pSignalNotifier)
        return;
    // A signal that came before is waiting in the pipe: the notifier reports it at once.
    m_pSignalNotifier = new QSocketNotifier(g_signalEnds[0], QSocketNotifier::Read, this);
    connect(m_pSignalNotifier, &QSocketNotifier::activated, this, [this, readEnd = g_signalEnds[0]] {
        char bytes[16];
        int signal = 0;
        for (ssize_t got; (got = read(readEnd, bytes, sizeof bytes)) > 0;)
            signal = bytes[got - 1];
        if (signal != 0)
            EndWithoutAsking(SignalName(signal));
    });
}

void CZemApp::EndWithoutAsking(const std::string& reason)
{
    if (!IsEndingWithoutAsking()) {
        m_strEndReason = reason.empty() ? std::string("a request") : reason;
        CLogFile::WriteBanner("==Signal",
            m_strEndReason + ": the program ends without asking anyone", true);
        m_pUiBefore = &quillon::Ui();
        m_pEndingUi = std::make_unique<CEndingUi>(*m_pUiBefore, m_strEndReason);
        quillon::SetUiService(m_pEndingUi.get());
        if (CZemDoc* document = GetDocument())
            document->EndWithoutAsking(m_strEndReason);
    }
    ContinueEnding();
}

void CZemApp::ContinueEnding()
{
    CancelOpenDialogs();
    CMainFrame* frame = GetMainFrame();
    // Start-up pumps events too (a box, the wizard of a new project); the window closes once it
    // stands.
    if (!m_bStarted) {
        QTimer::singleShot(kEndingStepMs, this, [this] { ContinueEnding(); });
        return;
    }
    if (!frame || !frame->isVisible()) {
        QCoreApplication::quit();
        return;
    }
    // A cancelled dialog's loop is still below this call until the call that opened it returns;
    // that call may still use the document, which the window's close ends. Closing waits for the
    // program's own loop, as a person's click on the close box would.
    if (QThread::currentThread()->loopLevel() <= 1 && frame->close()) {
        QCoreApplication::quit();
        return;
    }
    // Not yet: a run is being stopped (the window then closes at its end) or a dialog unwinds.
    QTimer::singleShot(kEndingStepMs, this, [this] { ContinueEnding(); });
}
