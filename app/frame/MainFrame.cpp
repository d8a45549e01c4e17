#include "app/frame/MainFrame.h"

#include "app/doc/AppCommands.h"
#include "app/doc/ZemDoc.h"
#include "app/pages/MFCPageCtrl.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "app/sdi/View.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QTimer>

CMainFrame::CMainFrame(CZemDoc* document, quillon::CCommandTarget* app,
    CRecentFileList* recentFiles, QWidget* parent)
    : CFrameWnd(document, parent),
      m_pRouter(new quillon::CCommandRouter(this)),
      m_pApp(app),
      m_pRecentFiles(recentFiles)
{
    setObjectName("CMainFrame");
    setCentralWidget(new QWidget(this));
    m_pRouter->SetTargetOrder([this] { return CommandTargets(); });
    AddCommand(quillon::ID_APP_EXIT, [this] { close(); });
    BuildMenu();
    if (document)
        document->SetRunEndedHandler([this] { OnRunEnded(); });
    resize(800, 600);
}

CMainFrame::~CMainFrame()
{
    if (CZemDoc* document = GetDocument())
        document->SetRunEndedHandler(nullptr);
}

CZemDoc* CMainFrame::GetDocument() const
{
    return static_cast<CZemDoc*>(m_pDocument);
}

std::vector<quillon::CCommandTarget*> CMainFrame::CommandTargets() const
{
    std::vector<quillon::CCommandTarget*> targets;
    if (CView* view = GetActiveView()) {
        if (CMFCPageCtrl* pages = view->GetPageSet())
            for (CMFCPageDlg* page : pages->GetPages())
                targets.push_back(page);
        targets.push_back(view);
    }
    if (m_pDocument)
        targets.push_back(m_pDocument);
    targets.push_back(const_cast<CMainFrame*>(this));
    if (m_pApp)
        targets.push_back(m_pApp);
    return targets;
}

void CMainFrame::BuildMenu()
{
    quillon::CCommandRouter& router = *m_pRouter;
    QMenuBar* bar = menuBar();
    bar->setObjectName("128");

    m_pFileMenu = bar->addMenu("&File");
    // The accelerator Ctrl+N makes a new document; the menu item beside the text "Ctrl+N" runs
    // the Solution Manager.
    m_pFileMenu->addAction(router.Action(ID_SOLUTION_MANAGER, "&New\tCtrl+N"));
    m_pFileMenu->addAction(router.Action(quillon::ID_FILE_OPEN, "&Open...\tCtrl+O"));
    m_pFileMenu->addAction(router.Action(quillon::ID_FILE_SAVE, "&Save\tCtrl+S"));
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(router.Action(ID_LOG_FILE, "Log File"));
    m_pFileMenu->addSeparator();
    m_pRecentAnchor = m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(router.Action(quillon::ID_APP_EXIT, "E&xit"));
    connect(m_pFileMenu, &QMenu::aboutToShow, this, [this] { FillRecentFiles(); });
    router.WatchMenu(m_pFileMenu);

    QMenu* view = bar->addMenu("&View");
    view->addAction(router.Action(ID_VIEW_SMALLICON, "Icons"));
    view->addAction(router.Action(ID_VIEW_LARGEICON, "Large Icons"));
    view->addAction(router.Action(ID_VIEW_LIST, "List"));
    view->addAction(router.Action(ID_VIEW_DETAILS, "Details"));
    router.WatchMenu(view);

    QMenu* help = bar->addMenu("&Help");
    help->addAction(router.Action(ID_HELP_PAGE, "Help"));
    help->addSeparator();
    help->addAction(router.Action(quillon::ID_APP_ABOUT, "&About Parvelle..."));
    router.WatchMenu(help);

    // The accelerators.
    addAction(router.Action(quillon::ID_FILE_NEW, QString(), QKeySequence("Ctrl+N")));
    router.Action(quillon::ID_FILE_OPEN)->setShortcut(QKeySequence("Ctrl+O"));
    router.Action(quillon::ID_FILE_SAVE)->setShortcut(QKeySequence("Ctrl+S"));
    FillRecentFiles();
    router.UpdateAll();
}

void CMainFrame::FillRecentFiles()
{
    for (QAction* action : m_recentActions)
        m_pFileMenu->removeAction(action);
    m_recentActions.clear();
    const std::vector<std::string> entries =
        m_pRecentFiles ? m_pRecentFiles->GetEntries() : std::vector<std::string>();
    QAction* before = m_pRecentAnchor;
    if (entries.empty()) {
        auto* none = new QAction("Recent File", m_pFileMenu);
        none->setEnabled(false);
        m_pFileMenu->insertAction(before, none);
        m_recentActions.push_back(none);
        return;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        QAction* action = m_pRouter->Action(ID_FILE_MRU_FIRST + static_cast<int>(i));
        // "&" in a path is no mnemonic.
        QString text = QString::fromStdString(entries[i]);
        text.replace("&", "&&");
        action->setText(QString("&%1 %2").arg(i + 1).arg(text));
        m_pFileMenu->insertAction(before, action);
        m_recentActions.push_back(action);
    }
    m_pRouter->UpdateAll();
}

void CMainFrame::ActivateFrame(bool openedByPath)
{
    CFrameWnd::ActivateFrame(openedByPath);
    if (CZemDoc* document = GetDocument()) {
        if (openedByPath)
            document->NotifyProjectReread();
        else
            document->OpenCurrentProject();
    }
    FillRecentFiles();
    m_pRouter->UpdateAll();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CZemDoc* document = GetDocument();
    // The run pumps this window's events; the frame and the document must outlive it. The run is
    // asked to stop, and the window closes at its end.
    if (document && document->IsBusy()) {
        m_bCloseWhenRunEnds = true;
        CMsgSend stop(MSG_STOP, 1);
        event->ignore();
        return;
    }
    m_bCloseWhenRunEnds = false;
    if (m_pTemplate ? !m_pTemplate->CloseDocument()
                    : (document && !document->SaveModified())) {
        event->ignore();
        return;
    }
    m_pDocument = nullptr;
    event->accept();
}

void CMainFrame::OnRunEnded()
{
    if (m_bCloseWhenRunEnds)
        QTimer::singleShot(0, this, [this] { close(); });
}
