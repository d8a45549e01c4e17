#include "app/frame/MainFrame.h"

#include "app/doc/AppCommands.h"
#include "app/doc/ZemDoc.h"
#include "app/frame/ToolBarIcons.h"
#include "app/views/NoteBar.h"
#include "app/views/NoteView.h"
#include "app/views/ViewLeft.h"
#include "app/views/ZemView.h"
#include "model/app/AppSettings.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/log/LogStatus.h"
#include "app/pages/MFCPageCtrl.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "app/sdi/View.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgSend.h"
#include "platform/text/StrUtil.h"
#include "ui/app/DisplayPacer.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"
#include "ui/controls/ShownNames.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// The settings value that keeps the solution tree's width between sessions.
constexpr const char* kTreeWidthSetting = "SolutionTreeWidth";
constexpr int kMinTreeWidth = 60;
// The least width of the page and note pane beside the tree.
constexpr int kMinPageWidth = 160;
// Beyond the names' own width: the scroll bar's room and a little air.
constexpr int kTreeSlack = 24;

} // namespace

CMainFrame::CMainFrame(CZemDoc* document, quillon::CCommandTarget* app,
    CRecentFileList* recentFiles, QWidget* parent)
    : CFrameWnd(document, parent),
      m_pRouter(new quillon::CCommandRouter(this)),
      m_pApp(app),
      m_pRecentFiles(recentFiles)
{
    setObjectName("CMainFrame");
    m_pRouter->SetTargetOrder([this] { return CommandTargets(); });
    AddCommand(quillon::ID_APP_EXIT, [this] { close(); });
    AddCommand(ID_STOP, [this] { OnStop(); });
    AddCommandUpdate(ID_STOP,
        [this](quillon::CCommandState& state) { state.Enable(m_nBusy != 0 || m_bWaiting != 0); });
    BuildMenu();
    BuildToolBar();
    m_pStatusBar = new CZemStatusBar(this);
    setStatusBar(m_pStatusBar);
    CreateClient();
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    if (document)
        document->SetRunEndedHandler([this] { OnRunEnded(); });
    quillon::CDisplayPacer::Instance().Watch(this, [this] { ShowKept(); });
    resize(800, 600);
}

CMainFrame::~CMainFrame()
{
    m_timer.stop();
    Unregister();
    quillon::CDisplayPacer::Instance().Unwatch(this);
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

void CMainFrame::BuildToolBar()
{
    m_pToolBar = new QToolBar("Tool bar", this);
    m_pToolBar->setObjectName("128");
    m_pToolBar->setIconSize(QSize(16, 15));
    m_pToolBar->setMovable(true);
    m_pToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    struct Button {
        int id;
        const char* tip;
    };
    const Button buttons[] = {{ID_SOLUTION_MANAGER, "Solution manager"},
        {quillon::ID_FILE_OPEN, "Open"}, {quillon::ID_FILE_SAVE, "Save"}, {0, nullptr},
        {ID_RUN, "Run transaction"}, {ID_STOP, "Stop transaction"}, {ID_WIZARD, "Wizard"},
        {ID_VIEW_LARGEICON, "Thumbnails"}, {ID_VIEW_SMALLICON, "Icons"}, {ID_VIEW_LIST, "List"},
        {ID_VIEW_DETAILS, "Detailes"}, {quillon::ID_APP_ABOUT, "About"}};
    for (const Button& button : buttons) {
        if (!button.tip) {
            m_pToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pRouter->Action(button.id);
        action->setIcon(ToolBarIcon(button.id));
        action->setToolTip(button.tip);
        action->setIconVisibleInMenu(false);
        m_pToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
}

void CMainFrame::CreateClient()
{
    CZemDoc* doc = GetDocument();
    m_pOuter = new QSplitter(Qt::Horizontal, this);
    m_pLeftView = new CViewLeft(doc, m_pOuter);
    m_pInner = new QSplitter(Qt::Vertical, m_pOuter);
    m_pRightView = new CZemView(doc, m_pInner);
    m_pNoteView = new CNoteView(doc, m_pInner);
    m_pOuter->addWidget(m_pLeftView);
    m_pOuter->addWidget(m_pInner);
    m_pInner->addWidget(m_pRightView);
    m_pInner->addWidget(m_pNoteView);
    m_pInner->setFrameShape(QFrame::Box);
    // However small the window, each pane keeps a usable part: the page its title, tabs and a
    // few rows, the note pane its bar and three lines of text above its scroll bar.
    const int line = m_pNoteView->GetEdit()->fontMetrics().lineSpacing();
    const int edges = 2 * m_pNoteView->GetEdit()->frameWidth() +
                      m_pNoteView->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pRightView->setMinimumHeight(6 * line);
    m_pNoteView->setMinimumHeight(CNoteView::kBarHeight + 3 * line + edges + 2);
    m_pInner->setChildrenCollapsible(false);
    m_pInner->setMinimumWidth(kMinPageWidth);
    // The solution tree keeps the width the user last gave it; long names need more than the
    // first 200 pixels.
    const int treeWidth = quillon::AtoiAscii(CAppSettings::ReadSetting(kTreeWidthSetting));
    m_pOuter->setSizes({treeWidth >= kMinTreeWidth ? treeWidth : 200, 500});
    m_pOuter->setChildrenCollapsible(false);
    m_pLeftView->setMinimumWidth(kMinTreeWidth);
    m_pInner->setSizes({250, 250});
    m_pOuter->setStretchFactor(1, 1);
    m_pInner->setStretchFactor(1, 1);
    setCentralWidget(m_pOuter);
    m_pWaitDlg = new CWaitDlg(this);
    m_pWaitDlg->hide();
    m_pWaitDlg->SetAnimationPath(CAppSettings::GetWaitAnimationFile());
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
        QString text = quillon::ShownName(entries[i]);
        text.replace("&", "&&");
        action->setText(QString("&%1 %2").arg(i + 1).arg(text));
        m_pFileMenu->insertAction(before, action);
        m_recentActions.push_back(action);
    }
    m_pRouter->UpdateAll();
}

void CMainFrame::ActivateFrame(bool openedByPath)
{
    m_timer.start();
    CFrameWnd::ActivateFrame(openedByPath);
    if (CZemDoc* document = GetDocument()) {
        if (openedByPath)
            document->NotifyProjectReread();
        else
            document->OpenCurrentProject();
    }
    Register("CMainFrame");
    FillRecentFiles();
    m_pRouter->UpdateAll();
    FitTreeWidth();
}

void CMainFrame::FitTreeWidth()
{
    // A width the user gave stays; the first time, the tree is as wide as its names need, up to two
    // fifths of the window.
    if (quillon::AtoiAscii(CAppSettings::ReadSetting(kTreeWidthSetting)) >= kMinTreeWidth)
        return;
    auto* tree = m_pLeftView->findChild<QTreeView*>();
    if (!tree)
        return;
    const int needed = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0)
        + (m_pLeftView->width() - tree->viewport()->width()) + kTreeSlack;
    const int width = std::min(std::max(m_pOuter->sizes().front(), needed), this->width() * 2 / 5);
    QList<int> sizes = m_pOuter->sizes();
    const int total = sizes.front() + sizes.back();
    if (width <= sizes.front() || total <= width)
        return;
    m_pOuter->setSizes({width, total - width});
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    CZemDoc* document = GetDocument();
    // The run pumps this window's events; the frame and the document must outlive it. Only once the
    // exit is certain (the changes answered Yes or No, where there are any) is the run asked to
    // stop, and the window closes at its end; Cancel leaves the run going and the window open.
    if (document && document->IsBusy()) {
        event->ignore();
        // A second close while the question is open, or after the stop went out, asks nothing.
        if (m_bAskingToClose || m_bCloseWhenRunEnds)
            return;
        m_bAskingToClose = true;
        const bool certain = document->SaveModified();
        m_bAskingToClose = false;
        if (!certain)
            return;
        if (document->IsBusy()) {
            m_bCloseWhenRunEnds = true;
            // The program ends: the run says so instead of "Aborted by user", which only Stop is.
            CMsgSend stop(MSG_STOP, 1, 1);
        } else {
            // The run ended while the question was open.
            QTimer::singleShot(0, this, [this] { close(); });
        }
        return;
    }
    m_bCloseWhenRunEnds = false;
    if (m_pTemplate ? !m_pTemplate->CloseDocument()
                    : (document && !document->SaveModified())) {
        event->ignore();
        return;
    }
    CAppSettings::WriteSetting(std::to_string(m_pOuter->sizes().front()), std::string(kTreeWidthSetting));
    m_pDocument = nullptr;
    event->accept();
}

void CMainFrame::OnRunEnded()
{
    if (m_bCloseWhenRunEnds)
        QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::SetPaneText(const QString& text)
{
    // A newer text wins over a file line still kept.
    m_bPaneKept = false;
    m_pStatusBar->SetPaneText(text);
}

void CMainFrame::ShowKept()
{
    if (!m_pStatusBar)
        return;
    if (m_bPaneKept)
        SetPaneText(QString::fromStdString(m_strKeptPane));
    m_pStatusBar->RightDriver().Flush();
    m_pStatusBar->WideDriver().Flush();
    if (m_bCommandsKept) {
        m_bCommandsKept = false;
        m_pRouter->UpdateAll();
    }
}

void CMainFrame::OnTimer()
{
    if (m_nCountdown > 0) {
        --m_nCountdown;
        return;
    }
    if (m_bWaiting)
        UpdateStatusText();
}

void CMainFrame::UpdateStatusText()
{
    if (m_bWaiting) {
        m_nDots = m_nDots >= 10 ? 1 : m_nDots + 1;
        SetPaneText(m_strWaitText + " " + QString(m_nDots, '.'));
    } else {
        SetPaneText("Done " + m_strWaitText);
    }
    // While waiting the text changes every fourth tick.
    m_nCountdown = 3;
}

void CMainFrame::ShowWaitWindow(bool show)
{
    // The wait window is a child of the frame: its place is known wherever the cursor is.
    // Its place: 5 pixels right of and below the cursor, but inside the window's client area
    // and clear of the note bar, whose path it would hide (below the bar, else above it).
    QRect placed(mapFromGlobal(QCursor::pos()) + QPoint(5, 5), m_pWaitDlg->size());
    const QRect client(centralWidget()->mapTo(this, QPoint(0, 0)), centralWidget()->size());
    const auto keepInside = [&client](QRect& rect) {
        rect.moveRight(std::min(rect.right(), client.right()));
        rect.moveBottom(std::min(rect.bottom(), client.bottom()));
        rect.moveLeft(std::max(rect.left(), client.left()));
        rect.moveTop(std::max(rect.top(), client.top()));
    };
    keepInside(placed);
    const QWidget* bar = m_pNoteView->GetNoteBar();
    const QRect barRect(bar->mapTo(this, QPoint(0, 0)), bar->size());
    if (bar->isVisible() && placed.intersects(barRect)) {
        QRect below = placed;
        below.moveTop(barRect.bottom() + 1);
        QRect above = placed;
        above.moveBottom(barRect.top() - 1);
        placed = client.contains(below) ? below : above;
        keepInside(placed);
    }
    m_pWaitDlg->move(placed.topLeft());
    m_pWaitDlg->setVisible(show);
    if (show)
        m_pWaitDlg->raise();
    m_pWaitDlg->Play(show);
}

void CMainFrame::OnStop()
{
    m_nBusy = 0;
    m_bWaiting = 0;
    CMsgSend stop(MSG_STOP, 1);
    m_pRouter->UpdateAll();
}

void CMainFrame::OnGuiMsg(CMsg* msg)
{
    switch (msg->GetId()) {
    case MSG_RUN_START:
        m_nBusy = 1;
        // The last run's "Done Transfer" would stand until this run's first file line: a new run
        // starts with an empty line, as the program does.
        SetPaneText(QString());
        m_pRouter->UpdateAll();
        break;
    case MSG_RUN_END:
        m_nBusy = 0;
        m_pRouter->UpdateAll();
        break;
    case MSG_WAIT:
        m_bWaiting = msg->GetA().GetInt() == 1 ? 1 : 0;
        m_nDots = 0;
        // It names a site as the site list holds it.
        m_strWaitText = quillon::ShownName(msg->GetB().GetText());
        UpdateStatusText();
        m_pRouter->UpdateAll();
        ShowWaitWindow(m_bWaiting != 0);
        break;
    case MSG_STATUS: {
        const auto* status = dynamic_cast<const CLogStatus*>(msg->GetPayload());
        if (!status)
            break;
        switch (status->GetStatusCode()) {
        case CLogStatus::kRunJob:
        case CLogStatus::kStart:
        case CLogStatus::kDone:
            m_pRouter->UpdateAll();
            break;
        case CLogStatus::kEndJob:
            m_pRouter->UpdateAll();
            SetPaneText("Done Transfer");
            break;
        case CLogStatus::kOk:
        case CLogStatus::kExcluded:
            if (m_nBusy) {
                const std::string what = status->GetHasFile() ? status->GetFile().GetFileName()
                                                               : status->GetMessageText();
                // One line, whatever the file's name holds.
                std::string line =
                    quillon::EscapeControls(status->GetStatusName() + ": " + status->GetDetail() + " " + what);
                if (quillon::CDisplayPacer::Instance().IsPacing()) {
                    m_strKeptPane = std::move(line);
                    m_bPaneKept = true;
                } else {
                    SetPaneText(QString::fromStdString(line));
                }
            }
            break;
        default:
            break;
        }
        break;
    }
    default:
        OnProgress(msg);
        break;
    }
}

void CMainFrame::OnProgress(CMsg* msg)
{
    if (msg->GetId() != MSG_PROGRESS || !m_pStatusBar)
        return;
    const int bar = msg->GetC().GetInt();
    if (bar != PROGRESS_BAR_TRANSFER && bar != PROGRESS_BAR_FILE)
        return;
    quillon::CProgressBarDriver& driver =
        bar == PROGRESS_BAR_TRANSFER ? m_pStatusBar->RightDriver() : m_pStatusBar->WideDriver();
    const int command = msg->GetCode();
    const int a = msg->GetA().IsInt() ? msg->GetA().GetInt() : 0;
    const int b = msg->GetB().IsInt() ? msg->GetB().GetInt() : 0;
    // A paced run sends the bars several commands per file; they show the last at the next pump.
    const bool paced = quillon::CDisplayPacer::Instance().IsPacing();
    const auto apply = [&] {
        if (paced)
            driver.Keep(command, a, b);
        else
            driver.Apply(command, a, b);
    };
    switch (command) {
    case PROGRESS_SHOW:
        apply();
        if (bar == PROGRESS_BAR_TRANSFER)
            m_nProgressShown = 1;
        break;
    case PROGRESS_HIDE:
        apply();
        if (bar == PROGRESS_BAR_TRANSFER)
            m_nProgressShown = 0;
        break;
    case PROGRESS_POSITION:
        apply();
        if (bar == PROGRESS_BAR_FILE)
            PumpMessages();
        break;
    case PROGRESS_RANGE:
        apply();
        break;
    case PROGRESS_PUMP:
        // The answer is now; the buttons it refreshes follow at the next pump.
        if (paced)
            m_bCommandsKept = true;
        else
            m_pRouter->UpdateAll();
        msg->SetResult(m_nBusy == 0 ? 1 : 0);
        break;
    default:
        break;
    }
}
