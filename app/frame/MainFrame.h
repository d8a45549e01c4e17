#pragma once
// Parvelle's main window: the title, menu 128 with its accelerators, tool bar 128, the status bar
// with its two progress bars, the splitters with the three views, the wait window, the command
// routing of the program, the activation and closing. It hears the run's state, wait notices,
// status lines and progress on the bus as "CMainFrame".

#include "app/frame/WaitDlg.h"
#include "app/frame/ZemStatusBar.h"
#include "app/sdi/FrameWnd.h"
#include "ui/bus/GuiListener.h"

#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

namespace quillon {
class CCommandRouter;
}
class CRecentFileList;
class CZemDoc;
class CViewLeft;
class CZemView;
class CNoteView;

class CMainFrame : public CFrameWnd, public quillon::CGuiListener {
    Q_OBJECT
public:
    // app is the last command target (the application); recentFiles fills the File menu.
    CMainFrame(CZemDoc* document, quillon::CCommandTarget* app, CRecentFileList* recentFiles,
        QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Opens "CurProject" after a new document; after a file opened by path only tells the views
    // (code 18), so that file is read once.
    void ActivateFrame(bool openedByPath) override;
    QString GetProgramName() const override { return "Parvelle"; }

    quillon::CCommandRouter& GetRouter() const { return *m_pRouter; }
    CZemDoc* GetDocument() const;
    // The command targets in the program's order: the pages of the active view's page set, that
    // view, the document, the frame, the application.
    std::vector<quillon::CCommandTarget*> CommandTargets() const;
    QMenu* GetFileMenu() const { return m_pFileMenu; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    CZemStatusBar* GetStatusBar() const { return m_pStatusBar; }
    CWaitDlg* GetWaitDlg() const { return m_pWaitDlg; }
    QSplitter* GetOuterSplitter() const { return m_pOuter; }
    QSplitter* GetInnerSplitter() const { return m_pInner; }
    CViewLeft* GetLeftView() const { return m_pLeftView; }
    CZemView* GetRightView() const { return m_pRightView; }
    CNoteView* GetNoteView() const { return m_pNoteView; }
    bool IsBusy() const { return m_nBusy != 0; }
    bool IsWaiting() const { return m_bWaiting != 0; }
    int GetDotCount() const { return m_nDots; }
    // Timer 23, every 100 ms: the wait notice's dots.
    void OnTimer();
    void OnStop();
    // Where the wait window goes: 5 pixels right of and below this point (global), when known.
    void ShowWaitWindow(bool show);

protected:
    void closeEvent(QCloseEvent* event) override;
    void OnGuiMsg(CMsg* msg) override;

private:
    void BuildMenu();
    void BuildToolBar();
    void CreateClient();
    void UpdateStatusText();
    void OnProgress(CMsg* msg);
    void FillRecentFiles();
    void OnRunEnded();
    // Pane 0's text; during a paced run the file lines wait for ShowKept.
    void SetPaneText(const QString& text);
    // What a paced run's messages left: the last file line, the bars, the commands' states.
    void ShowKept();
    // Widens the solution tree to its names the first time, while no width is remembered.
    void FitTreeWidth();

    quillon::CCommandRouter* m_pRouter;
    quillon::CCommandTarget* m_pApp;
    CRecentFileList* m_pRecentFiles;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pRecentAnchor = nullptr;
    std::vector<QAction*> m_recentActions;
    // A close asked for during a run waits for the run's end.
    bool m_bCloseWhenRunEnds = false;
    // The save question of a close during a run is open.
    bool m_bAskingToClose = false;
    QToolBar* m_pToolBar = nullptr;
    CZemStatusBar* m_pStatusBar = nullptr;
    CWaitDlg* m_pWaitDlg = nullptr;
    QSplitter* m_pOuter = nullptr;
    QSplitter* m_pInner = nullptr;
    CViewLeft* m_pLeftView = nullptr;
    CZemView* m_pRightView = nullptr;
    CNoteView* m_pNoteView = nullptr;
    QTimer m_timer;
    int m_nBusy = 0;
    int m_nProgressShown = 0;
    unsigned char m_bWaiting = 0;
    int m_nDots = 0;
    int m_nCountdown = 0;
    QString m_strWaitText;
    // A paced run's last file line not shown yet.
    std::string m_strKeptPane;
    bool m_bPaneKept = false;
    bool m_bCommandsKept = false;
};
