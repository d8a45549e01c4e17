#pragma once
// The Korvath program: prepares the user's data, makes sure only one Korvath runs, puts its icon
// into the notification area, records its thread and its remote end in Korvath.ini and runs the
// dialog "Scheduled Tasks" until it ends. Exit, the remote "exit", SIGTERM, SIGINT and SIGHUP all
// end it the same way: the dialog stops a running job and waits for the executer.

#include "tray/TrayHost.h"
#include "ui/commands/CommandTarget.h"

#include <QObject>

#include <memory>
#include <string>

class CMainDialog;
class CRemoteEnd;
class CSystemTray;
class QApplication;
class QSocketNotifier;

namespace quillon {
class CCommandRouter;
class CQtUiService;
}

class CKorvathApp : public QObject, public quillon::CCommandTarget, public ITrayHost {
    Q_OBJECT
public:
    static constexpr const char* kInstanceName = "Korvath";
    static constexpr const char* kSettingsKey = "Korvath";
    static constexpr const char* kAlreadyRunning = "The Tray Service is already running";
    static constexpr const char* kSocketName = "korvath.sock";

    CKorvathApp();
    ~CKorvathApp() override;

    // Takes SIGTERM, SIGINT and SIGHUP over, all three at once (main does so before anything
    // else, while the process has no other thread that could take one by its default action).
    // One that comes before Run watches them waits for it.
    static void CatchEndSignals();

    // Everything from the set-up step to the end of the dialog; the process's exit status.
    int Run(QApplication& app);

    void OnAppOpen();
    void OnAppExit();
    void SetTrayIcon(int icon) override;
    void SetTrayTip(const std::string& tip) override;
    bool IsTrayAvailable() const override;

    // Tests shorten the executer's tick.
    void SetExecuterTickMs(int ms) { m_nTickMs = ms; }
    CMainDialog* GetDialog() const { return m_pDialog.get(); }
    CSystemTray* GetTray() const { return m_pTray.get(); }
    quillon::CCommandRouter* GetRouter() const { return m_pRouter.get(); }

private:
    // Takes the end signals over where main has not, and ends on each from the event loop.
    void WatchSignals();
    // Gives the end signals their default action back (a refused start has nothing to end in
    // order); TRUE when one came already.
    static bool ReleaseEndSignals();
    // "The Tray Service is already running", in front of every other window.
    static void ShowRefusal(quillon::CQtUiService& ui);

    int m_nTickMs = 0;
    std::unique_ptr<quillon::CCommandRouter> m_pRouter;
    std::unique_ptr<CSystemTray> m_pTray;
    std::unique_ptr<CMainDialog> m_pDialog;
    std::unique_ptr<CRemoteEnd> m_pRemote;
    std::unique_ptr<QSocketNotifier> m_pSignals;
};
