// What the "Ftp Site" page shows: the site of the chosen FTP point, switched by another point,
// and the page's "Delete" reaching the tree.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpSiteView.h"
#include "app/ftp/FtpTreeDlg.h"
#include "support/RecordingUi.h"

#include <filesystem>

using namespace ftptest;
namespace fs = std::filesystem;

// Checks the "Ftp Site" page that wraps the tree dialog: its layout, how it switches sites, and
// how it routes commands.
class FtpSiteViewTest : public QObject {
    Q_OBJECT
private slots:
    // The page shows the site of the login it is given. The same login again keeps the tree and
    // the connection; a login with another remote path reconnects and replaces the tree.
    void ShowsTheSiteOfEachPointInTurn()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        CountingScope counting;
        quillon::CRecordingUi ui;
        CFtpSiteView view;
        view.resize(300, 200);
        view.show();
        // The tree fills the page apart from a 4-pixel margin on each side: 300 − 2×4 = 292 wide,
        // at x 4, full height 200.
        QCOMPARE(view.GetTreeDlg()->geometry(), QRect(4, 0, 292, 200));

        // The root item reads host address plus remote path.
        QVERIFY(view.ShowFtpSite(SiteLogin(server, "/home/alice/")));
        QTreeWidget* tree = view.GetTreeDlg()->GetTree();
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1/home/alice/"));
        QVERIFY(FindItem(tree, "readme.txt"));
        // A depth of 0 means every wait cursor set during the load was undone.
        QCOMPARE(ui.waitCursorDepth, 0);

        // The same point again keeps the tree; another point's site replaces it.
        QVERIFY(view.ShowFtpSite(SiteLogin(server, "/home/alice/")));
        // Still one connection after the repeated login; the "/pub/" login below makes it two.
        QCOMPARE(counting.counts.connects, 1);
        QVERIFY(view.ShowFtpSite(SiteLogin(server, "/pub/")));
        QCOMPARE(counting.counts.connects, 2);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1/pub/"));
        QVERIFY(!FindItem(tree, "readme.txt"));
    }

    // The page's Delete command reaches the tree dialog: it is enabled for a selected file, and
    // routing it removes the file from the server and the tree.
    void DeleteOfThePageReachesTheTree()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        quillon::CRecordingUi ui;
        CFtpSiteView view;
        QVERIFY(view.ShowFtpSite(SiteLogin(server, "/home/alice/")));
        QTreeWidget* tree = view.GetTreeDlg()->GetTree();
        tree->setCurrentItem(FindItem(tree, "readme.txt"));
        quillon::CCommandState state(CFtpSiteView::kDeleteCommand);
        // RouteCommandUpdate returns true when a target handled the update; the state is enabled
        // because a file is selected.
        QVERIFY(view.RouteCommandUpdate(CFtpSiteView::kDeleteCommand, state));
        QVERIFY(state.IsEnabled());
        ui.answers = {quillon::kIdYes};
        // Yes is queued for the confirmation box before the command runs.
        QVERIFY(view.RouteCommand(CFtpSiteView::kDeleteCommand));
        QVERIFY(!fs::exists(server.UserHome() / "readme.txt"));
        QVERIFY(!FindItem(tree, "readme.txt"));
        // The tree dialog is the page's first command target, which is how the routed Delete
        // reaches it.
        QCOMPARE(view.GetCommandTargets().front(), static_cast<quillon::CCommandTarget*>(view.GetTreeDlg()));
    }
};

QUILLON_GUI_TEST(FtpSiteViewTest)
#include "FtpSiteViewTest.moc"
