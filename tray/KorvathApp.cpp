#include "tray/KorvathApp.h"

#include "database/setup/DatabaseSetup.h"
#include "model/app/CheckInstance.h"
#include "platform/process/EndSignals.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/UiService.h"
#include "tray/MainDialog.h"
#include "tray/RemoteEnd.h"
#include "tray/SystemTray.h"
#include "ui/app/GuiStartup.h"
#include "ui/app/QtUiService.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kProgramIcon = 141;
const char kInitialTip[] = "Parvelle";

// The write end of the pipe through which a signal reaches the event loop.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a byte that wakes the loop; nothing else can be done here.
    if (write(g_signalPipe[1], &byte, 1) != 1) {
    }
    errno = saved;
}

} // namespace

CKorvathApp::CKorvathApp()
{
    AddCommand(CMainDialog::ID_APP_OPEN, [this] { OnAppOpen(); });
    AddCommand(quillon::ID_APP_EXIT, [this] { OnAppExit(); });
}

CKorvathApp::~CKorvathApp()
{
    m_pRemote.reset();
    m_pDialog.reset();
    m_pTray.reset();
}

int CKorvathApp::Run(QApplication& app)
{
    std::string error;
    if (!PrepareUserData(error))
        std::fprintf(stderr, "korvath: %s\n", error.c_str());

    quillon::CQtUiService& ui = quillon::StartGui(app, "Korvath", ":/icons/141.png");
    // The dialog hides itself; the program lives on in the notification area.
    app.setQuitOnLastWindowClosed(false);

    const CCheckInstance guard(kInstanceName);
    if (guard.AlreadyExists()) {
        // The session's end takes the box and the process away as it would any program's; an end
        // signal that came already ends this start before the box.
        if (ReleaseEndSignals())
            return 0;
        // Also for a start from a terminal or a session's autostart, whose output is kept.
        std::fprintf(stderr, "korvath: %s\n", kAlreadyRunning);
        ShowRefusal(ui);
        return 0;
    }
    quillon::CSettingsStore settings(kSettingsKey);

    m_pRouter = std::make_unique<quillon::CCommandRouter>();
    m_pRouter->SetTargetOrder([this]() -> std::vector<quillon::CCommandTarget*> {
        std::vector<quillon::CCommandTarget*> targets;
        if (m_pDialog)
            targets.push_back(m_pDialog.get());
        targets.push_back(this);
        return targets;
    });
    m_pTray = std::make_unique<CSystemTray>([this] { OnAppOpen(); },
        [this](int command) { m_pRouter->Route(command); });
    m_pTray->Create(CSystemTray::kCallbackMessage, kInitialTip, kProgramIcon, CSystemTray::kIconId);

    // The main thread's id, which is the process's.
    settings.Write("", "ThreadID", std::to_string(static_cast<long>(syscall(SYS_gettid))));

    m_pDialog = std::make_unique<CMainDialog>(this);
    ui.SetMainWindow(m_pDialog.get());
    if (m_nTickMs > 0)
        m_pDialog->SetExecuterTick(std::chrono::milliseconds(m_nTickMs));
    connect(m_pDialog.get(), &CMainDialog::Ended, &app, [&app](int) { app.exit(0); });

    const std::string runtime = quillon::RuntimeFolder();
    m_pRemote = std::make_unique<CRemoteEnd>(
        [this](int code, const std::string& data) { return m_pDialog->OnCopyData(code, data); });
    if (!runtime.empty() && m_pRemote->Listen(runtime + "/" + kSocketName, error))
        settings.Write("", "hWnd", m_pRemote->GetPath());
    else
        std::fprintf(stderr, "korvath: no remote end: %s\n", error.c_str());

    WatchSignals();
    m_pDialog->Initialize();
    m_pDialog->show();
    const int status = app.exec();
    m_pDialog->End(0);
    ui.SetMainWindow(nullptr);
    m_pRemote.reset();
    m_pTray.reset();
    return status;
}

void CKorvathApp::ShowRefusal(quillon::CQtUiService& ui)
{
    // Korvath has no window of its own to stand on: without this the box may open behind the
    // window the user works in, and the refusal is never seen.
    const std::unique_ptr<QMessageBox> box =
        ui.MakeBox(nullptr, kAlreadyRunning, "Korvath", quillon::kBoxOk, quillon::kIconNone);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QTimer::singleShot(0, box.get(), [box = box.get()] {
        box->raise();
        box->activateWindow();
    });
    box->exec();
}

void CKorvathApp::CatchEndSignals()
{
    if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Again where it was done already: a refused start in the same process gave them back.
    quillon::CatchEndSignals(OnSignal);
}

bool CKorvathApp::ReleaseEndSignals()
{
    quillon::ReleaseEndSignals();
    char byte = 0;
    return g_signalPipe[0] >= 0 && read(g_signalPipe[0], &byte, 1) == 1;
}

void CKorvathApp::WatchSignals()
{
    CatchEndSignals();
    if (g_signalPipe[0] < 0)
        return;
    // A signal that came before is waiting in the pipe: the notifier reports it at once.
    m_pSignals = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_pSignals.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        OnAppExit();
    });
}

void CKorvathApp::OnAppOpen()
{
    if (!m_pDialog)
        return;
    m_pDialog->showNormal();
    m_pDialog->raise();
    m_pDialog->activateWindow();
}

void CKorvathApp::OnAppExit()
{
    if (m_pDialog)
        m_pDialog->End(0);
}

void CKorvathApp::SetTrayIcon(int icon)
{
    if (m_pTray)
        m_pTray->SetIcon(icon);
}

void CKorvathApp::SetTrayTip(const std::string& tip)
{
    if (m_pTray)
        m_pTray->SetTooltipText(tip);
}

bool CKorvathApp::IsTrayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
