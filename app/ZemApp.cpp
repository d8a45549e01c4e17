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
#include "platform/UiService.h"
#include "ui/app/QtUiService.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QApplication>
#include <QFileDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the signal pipe; the handler does nothing but write one byte to it.
int g_signalWriteEnd = -1;

extern "C" void OnTerminateSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (g_signalWriteEnd >= 0)
        (void)!write(g_signalWriteEnd, &byte, 1);
    errno = saved;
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
        [this] { return std::make_unique<CZemDoc>(m_engine.GetDatabase()); },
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
    m_bStarted = true;
    if (m_bCloseRequested)
        QTimer::singleShot(0, frame, [frame] { frame->close(); });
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

void CZemApp::InstallSignalHandlers()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    g_signalWriteEnd = ends[1];
    auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, readEnd = ends[0]] {
        char bytes[16];
        while (read(readEnd, bytes, sizeof bytes) > 0) {
        }
        // Start-up pumps events too; the window closes once it stands.
        if (!m_bStarted)
            m_bCloseRequested = true;
        else if (CMainFrame* frame = GetMainFrame())
            frame->close();
        else
            QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
