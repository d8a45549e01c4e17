// The "Ftp Site" and "Folder" pages in Parvelle's window: a selected point browsed on its tab shows
// the real FTP site or the real folder, and the commands of the window reach the page's tree and
// folder view.

#include "GuiTest.h"

#include "FrameTestSupport.h"
#include "app/ftp/FrmFtpBrowse.h"
#include "app/ftp/FtpSiteView.h"
#include "app/shell/FrmShellBrowse.h"
#include "app/shell/ShellBrowseView.h"
#include "app/shell/ShellFolderView.h"
#include "app/shell/ShellTreeCtrl.h"
#include "app/views/ZemView.h"
#include "ftp/FtpDlgTestSupport.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandRouter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <filesystem>

using apptest::Window;
using namespace ftptest;
namespace fs = std::filesystem;

namespace {

// The window with the real browse pages under ids 3 and 4 (the other pages stand in).
struct BrowseWindow : Window {
    BrowseWindow()
    {
        CFrmFtpBrowse::Register();
        CFrmShellBrowse::Register();
    }
    bool Open()
    {
        if (!Window::Open())
            return false;
        ftpPage = dynamic_cast<CFrmFtpBrowse*>(Doc()->GetRightPages().FindPage(kPageFtpSite));
        folderPage = dynamic_cast<CFrmShellBrowse*>(Doc()->GetRightPages().FindPage(kPageFolder));
        return ftpPage && folderPage;
    }
    CZemNode* AddPoint(const std::string& name, int kind)
    {
        auto* parent = static_cast<CZemNode*>(Doc()->GetRoot()->FindByName("FromGraphics"));
        auto* node = AttachChildNode(parent, new CZemNode(name, kind));
        node->CreateGuid();
        return node;
    }
    CZemNode* AddFtpPoint(const std::string& name, const CFtpLoginInfo& login)
    {
        CZemNode* node = AddPoint(name, CObjNode::kDestination);
        node->GetPoint().SetType(CTansPoint::kFtpSite);
        node->GetPoint().GetLogin() = login;
        return node;
    }
    // Clicks the right view's second tab.
    void BrowseTab() { Frame()->GetRightView()->GetTabs()->setCurrentIndex(1); }
    int RightPage() const { return Doc()->GetRightPages().GetCurrentPage()->GetPageId(); }
    // The right view becomes the active view, as when the user works in its page.
    bool FocusInto(QWidget* widget)
    {
        Frame()->activateWindow();
        widget->setFocus();
        QApplication::processEvents();
        return Frame()->GetActiveView() == Frame()->GetRightView();
    }

    CFrmFtpBrowse* ftpPage = nullptr;
    CFrmShellBrowse* folderPage = nullptr;
};

// Runs the context menu of the widget, as asked from the keyboard, and chooses the entry.
bool ChooseFromContextMenu(QWidget* widget, const QString& entry, bool& wasEnabled)
{
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            if (action->text() == entry) {
                wasEnabled = action->isEnabled();
                chosen = true;
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
    return chosen;
}

} // namespace

class BrowsePagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { apptest::FreshHome(); }

    void FtpSiteOfTheSelectedPointOnItsPage()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        CountingScope counting;
        quillon::CRecordingUi ui;
        BrowseWindow w;
        QVERIFY(w.Open());
        QVERIFY(w.ftpPage && w.ftpPage->GetTreeDlg());
        CZemNode* alice = w.AddFtpPoint("Alice", SiteLogin(server, "/home/alice/"));
        CZemNode* pub = w.AddFtpPoint("Pub", SiteLogin(server, "/pub/"));

        // Selecting the point offers the tab; the site is listed only once its page is shown.
        w.Doc()->SelectNode(alice);
        QCOMPARE(w.RightPage(), kPageTransactions);
        QCOMPARE(counting.counts.connects, 0);
        w.BrowseTab();
        QCOMPARE(w.RightPage(), kPageFtpSite);
        QTreeWidget* tree = w.ftpPage->GetTreeDlg()->GetTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1/home/alice/"));
        QStringList listed = ChildTexts(tree->topLevelItem(0));
        listed.sort();
        QCOMPARE(listed, (QStringList{"docs", "readme.txt"}));
        QVERIFY(ui.waitCursorsBegun >= 1);
        QCOMPARE(ui.waitCursorDepth, 0);
        // The login reaches the run text of the window, never its password.
        const std::string password = FtpServerFixture::Password();
        CZemDoc* doc = w.Doc();
        QVERIFY(doc->m_strT5.find("Login 127.0.0.1") != std::string::npos);
        for (const std::string& text : {doc->m_strT1, doc->m_strT2, doc->m_strT3, doc->m_strT4,
                 doc->m_strT5, w.Frame()->windowTitle().toStdString()})
            QVERIFY(text.find(password) == std::string::npos);

        // The tree fills the page less 4 pixels on either side.
        const QRect onPage(w.ftpPage->GetTreeDlg()->mapTo(w.ftpPage, QPoint(0, 0)),
            w.ftpPage->GetTreeDlg()->size());
        QCOMPARE(onPage, w.ftpPage->rect().adjusted(4, 0, -4, 0));

        // Another FTP point while the page is current switches the site; the tabs stay.
        w.Doc()->SelectNode(pub);
        QCOMPARE(w.RightPage(), kPageFtpSite);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1/pub/"));
        QCOMPARE(counting.counts.connects, 2);
        w.Doc()->SelectNode(alice);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("127.0.0.1/home/alice/"));

        // The window's Delete command goes to the tree: enabled for a file, and it removes it.
        QVERIFY(w.FocusInto(tree));
        quillon::CCommandRouter& router = w.Frame()->GetRouter();
        tree->setCurrentItem(FindItem(tree, "docs"));
        QVERIFY(!router.Query(CFtpTreeDlg::kDeleteCommand).IsEnabled());
        tree->setCurrentItem(FindItem(tree, "readme.txt"));
        QVERIFY(router.Query(CFtpTreeDlg::kDeleteCommand).IsEnabled());
        ui.answers = {quillon::kIdNo};
        QVERIFY(router.Route(CFtpTreeDlg::kDeleteCommand));
        QVERIFY(fs::exists(server.UserHome() / "readme.txt"));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(QString::fromStdString(ui.boxes[0].text),
            QString("Are you sure you want to delete 'readme.txt' ?"));

        // The page's context menu offers the same "Delete", and Yes removes the file on the server.
        ui.answers = {quillon::kIdYes};
        bool enabled = false;
        QVERIFY(ChooseFromContextMenu(tree, "Delete", enabled));
        QVERIFY(enabled);
        QVERIFY(!fs::exists(server.UserHome() / "readme.txt"));
        QVERIFY(!FindItem(tree, "readme.txt"));
        QCOMPARE(counting.counts.removed, (std::vector<std::string>{"/home/alice/readme.txt"}));
        for (const auto& box : ui.boxes)
            QVERIFY(box.text.find(password) == std::string::npos);

    }

    // As a user works: a click on a folder in the tree, then the View menu's mode items and the
    // tool bar's mode buttons.
    void ViewModesWithTheFocusInTheFolderTree()
    {
        quillon::CRecordingUi ui;
        const fs::path top = fs::path(CAppSettings::GetProjectsFolder()) / "clicked";
        fs::create_directories(top / "alpha");
        WriteTextFile(top / "alpha" / "a.txt", "a\n");
        BrowseWindow w;
        QVERIFY(w.Open());
        w.Frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.Frame()));
        CZemNode* source = w.AddPoint("Clicked", CObjNode::kSource);
        source->GetPoint().SetType(CTansPoint::kFolder);
        source->GetPoint().SetUrl(top.string() + "/");
        w.Doc()->SelectNode(source);
        w.BrowseTab();
        QCOMPARE(w.RightPage(), kPageFolder);
        CShellBrowseView* view = w.folderPage->GetBrowseView();
        CShellTreeCtrl* tree = view->GetTree();
        QTreeWidgetItem* alpha = FindItem(tree, "alpha");
        QVERIFY(alpha);
        w.Frame()->activateWindow();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(alpha).center());
        QApplication::processEvents();
        QCOMPARE(tree->currentItem(), alpha);
        QVERIFY(tree->hasFocus());

        quillon::CCommandRouter& router = w.Frame()->GetRouter();
        router.UpdateAll();
        const int modes[] = {CShellBrowseView::ID_VIEW_SMALLICON, CShellBrowseView::ID_VIEW_LARGEICON,
            CShellBrowseView::ID_VIEW_LIST, CShellBrowseView::ID_VIEW_DETAILS};
        for (int command : modes) {
            QAction* action = router.FindAction(command);
            QVERIFY(action);
            QVERIFY2(action->isEnabled(), qPrintable(QString::number(command)));
            action->trigger();
            QCOMPARE(view->GetFolderView()->GetViewMode(), tree->GetViewMode());
            QVERIFY(action->isChecked());
        }
        QCOMPARE(view->GetFolderView()->GetViewMode(), int(CShellTreeCtrl::kModeDetails));

        // The focus leaves for the menu bar (Alt, F10) or the tool bar: the commands still go to
        // the view the user worked in.
        for (QWidget* bar : {static_cast<QWidget*>(w.Frame()->menuBar()),
                 static_cast<QWidget*>(w.Frame()->GetToolBar())}) {
            bar->setFocusPolicy(Qt::StrongFocus);
            bar->setFocus();
            QApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), bar);
            QVERIFY(router.Query(CShellBrowseView::ID_VIEW_LIST).IsEnabled());
            QVERIFY(router.Route(CShellBrowseView::ID_VIEW_LIST));
            QCOMPARE(view->GetFolderView()->GetViewMode(), int(CShellTreeCtrl::kModeList));
            QVERIFY(router.Route(CShellBrowseView::ID_VIEW_DETAILS));
        }
    }

    void FolderOfTheSelectedPointOnItsPage()
    {
        quillon::CRecordingUi ui;
        const fs::path top = fs::path(CAppSettings::GetProjectsFolder()) / "browsed";
        fs::create_directories(top / "alpha" / "inner");
        fs::create_directories(top / ".hidden");
        WriteTextFile(top / "note.txt", "a note\n");
        BrowseWindow w;
        QVERIFY(w.Open());
        QVERIFY(w.folderPage && w.folderPage->GetBrowseView());
        CZemNode* source = w.AddPoint("Browsed", CObjNode::kSource);
        source->GetPoint().SetType(CTansPoint::kFolder);
        source->GetPoint().SetUrl(top.string() + "/");

        w.Doc()->SelectNode(source);
        QCOMPARE(w.RightPage(), kPageTransactions);
        quillon::CCommandRouter& router = w.Frame()->GetRouter();
        CShellBrowseView* view = w.folderPage->GetBrowseView();
        CShellTreeCtrl* tree = view->GetTree();
        QCOMPARE(tree->topLevelItemCount(), 0);

        w.BrowseTab();
        QCOMPARE(w.RightPage(), kPageFolder);
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(CShellTreeCtrl::PathOf(root), QString::fromStdString(top.string()));
        QVERIFY(root->isExpanded());
        QCOMPARE(ChildTexts(root), (QStringList{".hidden", "alpha"}));
        QVERIFY(view->GetFolderView()->isVisible());
        QCOMPARE(view->geometry(), w.folderPage->rect());

        // The view commands of the window reach the folder view and move the check mark.
        QVERIFY(w.FocusInto(tree));
        const int modes[] = {CShellBrowseView::ID_VIEW_SMALLICON, CShellBrowseView::ID_VIEW_LARGEICON,
            CShellBrowseView::ID_VIEW_LIST, CShellBrowseView::ID_VIEW_DETAILS};
        QVERIFY(router.Query(CShellBrowseView::ID_VIEW_LIST).IsChecked());
        for (int command : modes) {
            QVERIFY(router.Route(command));
            for (int other : modes) {
                const quillon::CCommandState state = router.Query(other);
                QVERIFY(state.IsEnabled());
                QCOMPARE(state.IsChecked(), other == command);
            }
        }
        QCOMPARE(tree->GetViewMode(), int(CShellTreeCtrl::kModeDetails));
        QCOMPARE(view->GetFolderView()->GetViewMode(), int(CShellTreeCtrl::kModeDetails));

        // Another right page current: the view commands are disabled.
        w.Frame()->GetRightView()->GetTabs()->setCurrentIndex(0);
        QCOMPARE(w.RightPage(), kPageTransactions);
        QVERIFY(w.FocusInto(w.Frame()->GetRightView()->GetTabs()));
        for (int command : modes)
            QVERIFY(!router.Query(command).IsEnabled());

        // A folder point that names no folder shows "Wrong folder" across the page.
        CZemNode* missing = w.AddPoint("Missing", CObjNode::kDestination);
        missing->GetPoint().SetType(CTansPoint::kFolder);
        missing->GetPoint().SetUrl((top / "gone").string());
        w.Doc()->SelectNode(missing);
        w.BrowseTab();
        QCOMPARE(w.RightPage(), kPageFolder);
        QCOMPARE(tree->topLevelItem(0)->text(0),
            QString::fromStdString("Wrong folder: <" + (top / "gone").string() + ">"));
        QVERIFY(!view->GetFolderView()->isVisible());
    }
};

QUILLON_GUI_TEST(BrowsePagesTest)
#include "BrowsePagesTest.moc"
