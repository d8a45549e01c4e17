// Parvelle's main window on the sample solution: at start, waiting, during a run and after it,
// the boxes of its start and its document, the About box and the small controls.

#include "screenshots/Shots.h"
#include "screenshots/parvelle/ShotWindow.h"

#include "app/controls/ColorButtonX.h"
#include "app/controls/HyperLink.h"
#include "app/controls/PreviewWnd.h"
#include "app/ZemApp.h"
#include "app/doc/DocSeams.h"
#include "app/doc/ZemDoc.h"
#include "app/pages/FrmFromTo.h"
#include "app/views/ViewPages.h"
#include "app/frame/AboutDlg.h"
#include "app/frame/MainFrame.h"
#include "app/frame/ProgramIcon.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "database/setup/DatabaseSetup.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "model/bus/MsgSend.h"
#include "model/log/LogStatus.h"
#include "platform/desktop/UiService.h"

#include <QApplication>
#include <QCursor>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The small controls: the painted button in each frame style, the preview, a link in its three
// colours.
void ControlShots(const ShotTaker& shots)
{
    QWidget buttons;
    buttons.resize(5 * 110 + 10, 50);
    for (int style = 0; style <= 4; ++style) {
        auto* button = new CColorButtonX(&buttons);
        button->setGeometry(10 + style * 110, 10, 100, 30);
        button->m_nFrameStyle = style;
        button->m_crFrame = QColor(128, 128, 0);
        button->m_crBack = QColor(128, 128, 128);
        button->m_crText = QColor(255, 255, 0);
        button->m_strText = QString("Style %1").arg(style);
    }
    buttons.show();
    shots.save("parvelle-CColorButtonX-styles.png", &buttons);
    QWidget preview;
    preview.resize(120, 80);
    auto* ellipse = new CPreviewWnd(&preview);
    ellipse->setGeometry(10, 10, 100, 60);
    preview.show();
    shots.save("parvelle-CPreviewWnd.png", &preview);
    QWidget links;
    const char* states[] = {"normal", "visited", "hover"};
    int linksWidth = 0;
    for (int i = 0; i < 3; ++i) {
        auto* link = new CHyperLink(&links);
        link->setText(QString("www.quillon.com (%1)").arg(states[i]));
        // One link to a line, each as wide as its text.
        link->setGeometry(10, 10 + i * 26, link->sizeHint().width(), 20);
        linksWidth = std::max(linksWidth, link->sizeHint().width());
        link->PreSubclassWindow();
        QPalette palette = link->palette();
        palette.setColor(QPalette::WindowText, i == 0 ? link->m_crLink : i == 1 ? link->m_crVisited
                                                                                 : link->m_crHover);
        link->setPalette(palette);
    }
    links.resize(linksWidth + 20, 10 + 3 * 26);
    links.show();
    shots.save("parvelle-CHyperLink-colours.png", &links);
}

} // namespace

// Parvelle's main window on a fresh home, and the boxes of its start and its document.
void MainWindowShots(const ShotTaker& shots)
{
    std::string error;
    if (!PrepareUserData(error))
        std::fprintf(stderr, "screenshots: %s\n", error.c_str());
    CAppSettings::LoadSettings();
    QApplication::setWindowIcon(ProgramIcon());
    // The pages and sheets the program installs at start, for this window only.
    const CZemDocSeams seams = ZemDocSeams();
    InstallDocumentSheets();
    SetViewPage(kPageTransactions,
        [](CZemDoc* document, QWidget* parent) { return new CFrmFromTo(parent, document); });
    ShotWindow window;
    CMainFrame* frame = window.Frame();
    CZemDoc* doc = window.Doc();
    doc->SelectNode(static_cast<CZemNode*>(doc->GetRoot()->FindByName("FromMy SourceFiles")));
    shots.save("parvelle-SampleProject - Parvelle.png", frame);
    // A first start writes its sample at once, so the question comes only for a change made since;
    // the box is cancelled and the change dropped, so no later picture asks it again.
    doc->SetModifiedFlag(true);
    shots.grabBox("parvelle-Save data.png", [doc] { doc->SaveModified(); });
    doc->SetModifiedFlag(false);

    // A wait notice: the wait window under the cursor and the dots in pane 0.
    frame->GetWaitDlg()->SetAnimationPath(QUILLON_SOURCE_DIR "/app/resources/FINDCOMP.gif");
    QCursor::setPos(frame->mapToGlobal(QPoint(420, 300)));
    {
        CMsgSend wait(1, std::string("Connecting to ftp.example.com"));
    }
    for (int tick = 0; tick < 9; ++tick)
        frame->OnTimer();
    shots.save("parvelle-SampleProject - Parvelle-waiting.png", frame);
    {
        CMsgSend done(0, std::string("Connecting to ftp.example.com"));
    }

    // During a run: both status-bar bars, the note bar in progress mode, status lines.
    {
        CMsgSend start(MSG_RUN_START, 0);
    }
    for (int bar : {PROGRESS_BAR_FILE, PROGRESS_BAR_TRANSFER, PROGRESS_BAR_RUN}) {
        CMsgProgress show(1, bar, PROGRESS_SHOW, 0);
        CMsgProgress range(0, bar, PROGRESS_RANGE, 100);
        CMsgProgress position(bar == PROGRESS_BAR_FILE ? 70 : bar == PROGRESS_BAR_TRANSFER ? 40 : 25,
            bar, PROGRESS_POSITION, 0);
    }
    {
        CMsgProgress text(std::string("Copying 4 of 16: holiday-2024.jpg"));
    }
    for (const char* name : {"/home/me/My Parvelle/My SourceFiles/report.txt",
             "/home/me/My Parvelle/My SourceFiles/holiday-2024.jpg"}) {
        CLogStatus status;
        CFtpPath file;
        file.SetPath(name);
        status.ReportFile(CLogStatus::kOk, "Copy", file);
    }
    shots.save("parvelle-SampleProject - Parvelle-run.png", frame);
    // The same run in the window maximised on a 1280 x 800 screen.
    const QSize normal = frame->size();
    frame->resize(1280, 770);
    shots.save("parvelle-SampleProject - Parvelle-run-1280.png", frame);
    // And in a small window: every pane keeps a usable part.
    frame->resize(420, 300);
    shots.save("parvelle-SampleProject - Parvelle-run-420.png", frame);
    frame->resize(normal);
    {
        CLogStatus status;
        status.Report(CLogStatus::kEndJob, "Sys", "Job", "Errors: 0, Skipped: 0, Processed: 16, Total: 16", 0);
    }
    for (int bar : {PROGRESS_BAR_FILE, PROGRESS_BAR_TRANSFER, PROGRESS_BAR_RUN}) {
        CMsgProgress hide(0, bar, PROGRESS_HIDE, 0);
    }
    {
        CMsgSend end(MSG_RUN_END, 0);
    }
    shots.save("parvelle-SampleProject - Parvelle-done.png", frame);
    {
        parvelle::CAboutDlg about(frame);
        about.show();
        shots.save("parvelle-About Parvelle.png", &about);
    }
    ControlShots(shots);
    shots.grabBox("parvelle-Parvelle-already-running.png", [] {
        quillon::Ui().MessageBox(nullptr, "The application is already running", "Parvelle",
            quillon::kBoxOk, quillon::kIconWarning);
    });
    const std::string broken = CAppSettings::GetProjectsFolder() + "Broken.dat";
    QFile file(QString::fromStdString(broken));
    if (file.open(QIODevice::WriteOnly))
        file.write("this is no solution");
    file.close();
    shots.grabBox("parvelle-Error-unreadable-solution.png", [doc, broken] { doc->OnOpenDocument(broken); });
    doc->SetModifiedFlag(false);
    if (doc->GetRoot())
        doc->GetRoot()->ClearModifiedTree();
    QFile::remove(QString::fromStdString(broken));
    SetViewPage(kPageTransactions, nullptr);
    ZemDocSeams() = seams;
}
