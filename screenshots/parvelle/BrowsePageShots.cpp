// Parvelle's main window with the browse page of the selected point: the "Folder" page on the
// sample source folder, and the "Ftp Site" page on a real FTP server on 127.0.0.1 (the tests' own).

#include "screenshots/Shots.h"
#include "screenshots/parvelle/ShotWindow.h"

#include "app/doc/ZemDoc.h"
#include "app/frame/MainFrame.h"
#include "app/ftp/FrmFtpBrowse.h"
#include "app/ftp/FtpDlgTestSupport.h" // the tests' site helpers, from tests/
#include "app/ftp/FtpTreeDlg.h"
#include "app/shell/FrmShellBrowse.h"
#include "app/shell/ShellBrowseView.h"
#include "app/shell/ShellFolderView.h"
#include "app/views/ViewPages.h"
#include "app/views/ZemView.h"
#include "model/app/AppSettings.h"
#include "support/FtpServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void Shots(const ShotTaker& shots)
{
    FtpServerFixture server;
    WriteTextFile(server.UserHome() / "docs" / "report.odt", "report");
    WriteTextFile(server.UserHome() / "docs" / "budget.ods", "budget");
    WriteTextFile(server.UserHome() / "docs" / "2024" / "notes.txt", "notes");
    WriteTextFile(server.UserHome() / "photos" / "holiday.jpg", "photo");
    WriteTextFile(server.UserHome() / "readme.txt", "read me");

    const fs::path sources = CAppSettings::GetSourceFilesFolder();
    for (const char* folder : {"Letters", "Photos/2024", "Taxes"})
        fs::create_directories(sources / folder);
    for (const char* file : {"budget.ods", "letter to the club.odt", "notes.txt", "scan.pdf"})
        WriteTextFile(sources / file, "sample");

    ShotWindow window;
    CMainFrame* frame = window.Frame();
    CZemDoc* doc = window.Doc();
    if (!frame || !doc || !doc->GetRoot())
        return;
    QTabBar* tabs = frame->GetRightView()->GetTabs();

    // The sample source on the "Folder" tab.
    doc->SelectNode(static_cast<CZemNode*>(doc->GetRoot()->FindByName("FromMy SourceFiles")));
    tabs->setCurrentIndex(1);
    if (auto* page = dynamic_cast<CFrmShellBrowse*>(doc->GetRightPages().GetCurrentPage())) {
        QFileSystemModel* model = page->GetBrowseView()->GetFolderView()->GetModel();
        const QString folder = QString::fromStdString(sources.string());
        QElapsedTimer clock;
        clock.start();
        // The model lists in the background.
        while (model->rowCount(model->index(folder)) < 7 && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    shots.save("parvelle-SampleProject - Parvelle-Folder.png", frame);

    // An FTP destination of the sample's second source on the "Ftp Site" tab.
    auto* graphics = static_cast<CZemNode*>(doc->GetRoot()->FindByName("FromGraphics"));
    auto* site = AttachChildNode(graphics, new CZemNode("ToBackup server", CObjNode::kDestination));
    site->CreateGuid();
    site->GetPoint().SetType(CTansPoint::kFtpSite);
    site->GetPoint().GetLogin() = ftptest::SiteLogin(server, "/home/alice/");
    site->GetPoint().GetLogin().SetHostName("Backup server");
    site->GetPoint().SetName("ToBackup server");
    // As after the wizard: the tree inserts the new node and selects it, and the document follows.
    doc->NotifyNodeChanged(site);
    if (doc->GetSelectedNode() != site)
        doc->SelectNode(site);
    tabs->setCurrentIndex(1);
    if (auto* page = dynamic_cast<CFrmFtpBrowse*>(doc->GetRightPages().GetCurrentPage())) {
        QTreeWidget* tree = page->GetTreeDlg()->GetTree();
        if (QTreeWidgetItem* docs = Find(tree, "docs")) {
            docs->setExpanded(true);
            tree->setCurrentItem(Find(tree, "budget.ods"));
        }
    }
    shots.save("parvelle-SampleProject - Parvelle-Ftp-Site.png", frame);

    // Nothing of the sample is kept.
    doc->SetModifiedFlag(false);
    doc->GetRoot()->ClearModifiedTree();
}

} // namespace

void BrowsePageShots(const ShotTaker& shots)
{
    CFrmFtpBrowse::Register();
    CFrmShellBrowse::Register();
    try {
        Shots(shots);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshots: browse pages: %s\n", error.what());
    }
    SetViewPage(kPageFtpSite, nullptr);
    SetViewPage(kPageFolder, nullptr);
}
