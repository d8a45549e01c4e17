// The folder browse page's tree and view on temporary folders: the roots ShowFolder makes of each
// kind of path, the layout rule, lazy listing, the view commands and the hand-over to the viewer.

#include "GuiTest.h"

#include "app/shell/ShellBrowseView.h"
#include "app/shell/ShellFolderView.h"
#include "app/shell/ShellTreeCtrl.h"
#include "platform/desktop/SettingsStore.h"
#include "platform/desktop/ShareResolver.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingUi.h"
#include "support/ShareMountGuard.h"
#include "support/TempHome.h"

#include <QFileSystemModel>
#include <QListView>
#include <QMenu>
#include <QTreeView>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Collects the column-0 texts of the item's direct children, in the tree's order.
QStringList ChildTexts(const QTreeWidgetItem* item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Returns the first direct child whose column-0 text matches exactly, or nullptr.
QTreeWidgetItem* Child(const QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// A page-sized browse view, shown.
struct Page {
    // The page is shown so that geometry and visibility checks see a real layout. Its height is
    // fixed at 200.
    Page(int width = 240)
    {
        view.resize(width, 200);
        view.show();
    }
    CShellBrowseView view;
    CShellTreeCtrl* Tree() const { return view.GetTree(); }
    // ShowFolder leaves one top-level item, which the first test checks for every case.
    QTreeWidgetItem* Root() const { return Tree()->topLevelItem(0); }
};

} // namespace

class ShellBrowseViewTest : public QObject {
    Q_OBJECT

private slots:
    void showFolderTakesEachKindOfPath()
    {
        quillon::CRecordingUi ui;
        TempDir t;
        const std::string T = t.Str();
        fs::create_directories(t.Path() / "a" / "sub");
        fs::create_directories(t.Path() / "b\\c");
        WriteTextFile(t.Path() / "file.txt", "x");
        // \\srv\data is mapped to T and T counts as mounted; \\nosrv\x is known to nobody.
        FakeMountTable mounts({T});
        std::string error;
        // Maps the share \\srv\data to T with a trailing slash, so a path below the share resolves
        // to the same path under T.
        QVERIFY(quillon::CSettingsStore(quillon::kShareMapProgramKey)
                    .Write(quillon::kShareMapSection, "\\\\srv\\data", T + "/", &error));
        // The empty path is expected to fall back to HOME, with HOME's last component as the root
        // text.
        const std::string home = std::getenv("HOME");

        struct Case {
            std::string path;
            QString rootText;
            std::string rootPath; // empty for "Wrong folder"
        };
        // A trailing slash or trailing space is dropped, and a backslash stays part of the folder
        // name. With a doubled slash only one slash goes, so the root's path keeps "/a/". A
        // missing folder, a file or an unknown share gives a "Wrong folder: <path>" root with no
        // path.
        const std::vector<Case> cases = {
            {"", QString::fromStdString(fs::path(home).filename().string()), home},
            {"/", "/", "/"},
            {T + "/a", "a", T + "/a"},
            {T + "/a/", "a", T + "/a"},
            {T + "/a ", "a", T + "/a"},
            {T + "/b\\c", "b\\c", T + "/b\\c"},
            {T + "/missing", QString::fromStdString("Wrong folder: <" + T + "/missing>"), ""},
            {T + "/file.txt", QString::fromStdString("Wrong folder: <" + T + "/file.txt>"), ""},
            {T + "/a//", QString::fromStdString("a"), T + "/a/"},
            {"\\\\srv\\data\\a", "a", T + "/a"},
            {"\\\\nosrv\\x", "Wrong folder: <\\\\nosrv\\x>", ""},
        };
        // One page serves every case, so each ShowFolder must replace the previous root and not
        // add to it.
        Page page(240);
        for (const Case& c : cases) {
            page.view.ShowFolder(QString::fromStdString(c.path));
            const QString label = QString::fromStdString("path '" + c.path + "'");
            QVERIFY2(page.Tree()->topLevelItemCount() == 1, qPrintable(label));
            QVERIFY2(page.Root()->text(0) == c.rootText, qPrintable(label + " gave " + page.Root()->text(0)));
            const bool wrong = c.rootPath.empty();
            QVERIFY2(page.Tree()->HasNoRoot() == wrong, qPrintable(label));
            // A wrong folder hides the folder view, and the tree takes 232 pixels, which is the
            // 240-pixel page less a 4-pixel margin on each side. A real folder gets a tree 100
            // pixels wide.
            QVERIFY2(page.Tree()->width() == (wrong ? 232 : 100), qPrintable(label));
            QVERIFY2(page.view.GetFolderView()->isVisible() == !wrong, qPrintable(label));
            if (!wrong) {
                QVERIFY2(CShellTreeCtrl::PathOf(page.Root()).toStdString() == c.rootPath, qPrintable(label));
                QCOMPARE(page.view.GetFolderView()->GetFolder().toStdString(), c.rootPath);
                QVERIFY(page.Root()->isExpanded());
                // The view starts after the 4-pixel margin, the 100-pixel tree and a 5-pixel gap,
                // at x = 109.
                QCOMPARE(page.view.GetViewRect().left(), 4 + 100 + 5);
            }
        }
        // None of these paths shows a message box, not even the wrong ones.
        QVERIFY(ui.boxes.empty());
    }

    void emptyPathShowsTheDesktopFolderWhenThereIsOne()
    {
        TempDir t;
        fs::create_directories(t.Path() / "Schreibtisch");
        // XDG_DESKTOP_DIR is unset right after ShowFolder so later tests fall back to HOME. The
        // root has already been built by then, so the check below is unaffected.
        setenv("XDG_DESKTOP_DIR", (t.Path() / "Schreibtisch").c_str(), 1);
        Page page;
        // A path of only spaces counts as empty and shows the desktop folder.
        page.view.ShowFolder("  ");
        unsetenv("XDG_DESKTOP_DIR");
        QCOMPARE(page.Root()->text(0), QString("Schreibtisch"));
    }

    // On the narrow page above, a third of the inner width would be 77 pixels, yet the tree kept
    // 100. Here the page is wide enough for the third to be larger.
    void aThirdOfAWidePage()
    {
        TempDir t;
        Page page(604);
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        // The tree is 198 wide, a third of the 596 pixels between the two 4-pixel margins, rounded
        // down. The view starts 5 pixels later, at 207, and stops 4 pixels from the right edge, so
        // it is 393 wide. Both are 192 high, the 200-pixel height less two margins.
        QCOMPARE(page.Tree()->geometry(), QRect(4, 4, 198, 192));
        QCOMPARE(page.view.GetFolderView()->geometry(), QRect(4 + 198 + 5, 4, 604 - 4 - 207, 192));
    }

    void treeListsFoldersOnlyHiddenIncludedAndLinksUnopened()
    {
        TempDir t;
        for (const char* folder : {"b", "A", ".hidden", "c/deeper", "empty"})
            fs::create_directories(t.Path() / folder);
        WriteTextFile(t.Path() / "file.txt", "x");
        // The link points back to T itself, so following it while listing would recurse without
        // end.
        fs::create_directory_symlink(t.Path(), t.Path() / "loop");
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        QTreeWidgetItem* root = page.Root();
        // file.txt is absent because only folders are listed, and .hidden is present.
        QCOMPARE(ChildTexts(root), (QStringList{".hidden", "A", "b", "c", "empty", "loop"}));
        // An empty folder shows no expand indicator, while "c" shows one because it holds
        // "deeper".
        QCOMPARE(Child(root, "empty")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        QCOMPARE(Child(root, "c")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // The link back up is offered, but nothing below it is listed until it is opened.
        QTreeWidgetItem* loop = Child(root, "loop");
        QCOMPARE(loop->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(loop->childCount(), 0);
        // Opening the link lists T again, including the link itself, whose children are again not
        // read until it is opened.
        loop->setExpanded(true);
        QCOMPARE(ChildTexts(loop), (QStringList{".hidden", "A", "b", "c", "empty", "loop"}));
        QCOMPARE(Child(loop, "loop")->childCount(), 0);
    }

    void collapseForgetsAndTheNextOpeningListsAfresh()
    {
        quillon::CRecordingUi ui;
        TempDir t;
        fs::create_directories(t.Path() / "a" / "one");
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        QTreeWidgetItem* a = Child(page.Root(), "a");
        // The count of begun wait cursors is taken now, so only the listing caused by the
        // expansion is measured.
        const int begun = ui.waitCursorsBegun;
        a->setExpanded(true);
        QCOMPARE(ChildTexts(a), QStringList{"one"});
        // Listing shows the wait cursor, and takes it away again.
        QCOMPARE(ui.waitCursorsBegun, begun + 1);
        QCOMPARE(ui.waitCursorDepth, 0);
        // Collapsing drops the children instead of keeping them hidden.
        a->setExpanded(false);
        QCOMPARE(a->childCount(), 0);
        fs::create_directories(t.Path() / "a" / "two");
        // Reopening reads the folder again, so "two", created while collapsed, appears.
        a->setExpanded(true);
        QCOMPARE(ChildTexts(a), (QStringList{"one", "two"}));
    }

    void selectingAFolderShowsItInTheView()
    {
        TempDir t;
        fs::create_directories(t.Path() / "a");
        WriteTextFile(t.Path() / "a" / "inside.txt", "x");
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        // Making an item current moves the folder view and its model's list root to that item's
        // path.
        page.Tree()->setCurrentItem(Child(page.Root(), "a"));
        CShellFolderView* folder = page.view.GetFolderView();
        QCOMPARE(folder->GetFolder().toStdString(), t.Str() + "/a");
        QCOMPARE(folder->GetModel()->filePath(folder->GetListView()->rootIndex()).toStdString(),
            t.Str() + "/a");
    }

    void viewCommandsSwitchTheViewAndMoveTheCheck()
    {
        TempDir t;
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        CShellFolderView* folder = page.view.GetFolderView();
        // The list pairs each command id with the view mode that both the tree and the folder view
        // must report after it.
        const struct {
            int id;
            int mode;
        } commands[] = {{59408, 2}, {59409, 5}, {59410, 3}, {59411, 4}};
        // A new page starts in mode 3.
        QCOMPARE(page.Tree()->GetViewMode(), 3);
        for (const auto& command : commands) {
            QVERIFY(page.view.RunCommand(command.id));
            QCOMPARE(page.Tree()->GetViewMode(), command.mode);
            QCOMPARE(folder->GetViewMode(), command.mode);
            // After each command, the update for every command reports only the one just run as
            // checked, and all of them as enabled.
            for (const auto& other : commands) {
                quillon::CCommandState state(other.id);
                QVERIFY(page.view.RunCommandUpdate(other.id, state));
                QCOMPARE(state.IsChecked(), other.id == command.id);
                QVERIFY(state.IsEnabled());
            }
        }
        // The loop ended with 59411, which shows the details view, and that view has "Date
        // Modified" as its fourth column.
        QCOMPARE(folder->currentWidget(), static_cast<QWidget*>(folder->GetDetailsView()));
        QCOMPARE(folder->GetModel()->headerData(3, Qt::Horizontal).toString(), QString("Date Modified"));
        // 59409 brings back the list view in icon mode with 96-pixel icons. 59408 gives 16-pixel
        // icons flowing left to right, and 59410 flows them top to bottom.
        page.view.RunCommand(59409);
        QCOMPARE(folder->currentWidget(), static_cast<QWidget*>(folder->GetListView()));
        QCOMPARE(folder->GetListView()->viewMode(), QListView::IconMode);
        QCOMPARE(folder->GetListView()->iconSize(), QSize(96, 96));
        page.view.RunCommand(59408);
        QCOMPARE(folder->GetListView()->iconSize(), QSize(16, 16));
        QCOMPARE(folder->GetListView()->flow(), QListView::LeftToRight);
        page.view.RunCommand(59410);
        QCOMPARE(folder->GetListView()->flow(), QListView::TopToBottom);

        bool current = false;
        // From here on the page reports that it is not the current one.
        page.view.SetIsCurrentPage([&] { return current; });
        quillon::CCommandState state(59410);
        page.view.RunCommandUpdate(59410, state);
        // On a page that is not current, the update explicitly disables the command but still
        // checks the active mode, which is 59410's.
        QVERIFY(state.IsEnableSet() && !state.IsEnabled());
        QVERIFY(state.IsChecked());
    }

    void doubleClickAndOpenReachTheLauncher()
    {
        TempDir t;
        fs::create_directories(t.Path() / "a");
        // The space and quotes check that the path reaches the launcher unchanged.
        const std::string file = t.Str() + "/report 'q'.txt";
        WriteTextFile(file, "x");
        RecordingLauncher launcher;
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        CShellFolderView* folder = page.view.GetFolderView();
        // QFileSystemModel fills itself in the background, so the test waits until the file has an
        // index.
        QVERIFY(quillon::test::WaitFor([&] {
            return folder->GetModel()->index(QString::fromStdString(file)).isValid();
        }));
        emit folder->GetListView()->doubleClicked(folder->GetModel()->index(QString::fromStdString(file)));
        // The context menu of a tree item offers only Open, which hands that folder's path to the
        // launcher.
        page.Tree()->ShowContextMenu(Child(page.Root(), "a"), QPoint(10, 10));
        QMenu* menu = page.Tree()->GetContextMenu();
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString("Open"));
        menu->actions()[0]->trigger();
        menu->hide();
        // The launcher saw the double-clicked file first and then the folder.
        QCOMPARE(launcher.opened, (std::vector<std::string>{file, t.Str() + "/a"}));
    }

    void namesAreShownWithTheirControlCharactersEscaped()
    {
        // Folders and files named with a line break and with a terminal's escape: the tree and
        // both forms of the folder view show them as the log writes them, one line each; the
        // items keep the names themselves for their paths.
        TempDir t;
        // Each pair is a raw name and the escaped text the views must display for it.
        const std::vector<std::pair<std::string, QString>> names = {
            {"line\nbreak", "line\\nbreak"}, {"esc\x1b[31mred", "esc\\x1b[31mred"}};
        for (const auto& [name, shown] : names) {
            fs::create_directories(t.Path() / name);
            WriteTextFile(t.Path() / (name + ".txt"), name);
        }
        RecordingLauncher launcher;
        Page page;
        page.view.ShowFolder(QString::fromStdString(t.Str()));
        CShellTreeCtrl* tree = page.Tree();
        QCOMPARE(page.Root()->childCount(), int(names.size()));
        for (const auto& [name, shown] : names) {
            // Finding the item by the raw name shows that its text holds the name itself. Only the
            // displayed text is escaped.
            QTreeWidgetItem* item = Child(page.Root(), QString::fromStdString(name));
            QVERIFY2(item, name.c_str());
            QCOMPARE(quillon::test::ShownText(tree, tree->indexFromItem(item)), shown);
            QCOMPARE(CShellTreeCtrl::PathOf(item).toStdString(), t.Str() + "/" + name);
        }
        CShellFolderView* folder = page.view.GetFolderView();
        // Both forms of the folder view are checked, because the list and the details view display
        // names separately.
        for (const int command : {int(CShellBrowseView::ID_VIEW_LIST), int(CShellBrowseView::ID_VIEW_DETAILS)}) {
            QVERIFY(page.view.RunCommand(command));
            QAbstractItemView* view = folder->GetCurrentView();
            for (const auto& [name, shown] : names) {
                const QString file = QString::fromStdString(t.Str() + "/" + name + ".txt");
                // After each switch of view the model may still be loading, so each file's index
                // is awaited.
                QVERIFY(quillon::test::WaitFor([&] { return folder->GetModel()->index(file).isValid(); }));
                const QModelIndex index = folder->GetModel()->index(file);
                QCOMPARE(quillon::test::ShownText(view, index), shown + ".txt");
                QCOMPARE(folder->GetModel()->filePath(index), file);
            }
        }
        // The launcher gets the raw path, with the line break, not the escaped one.
        emit folder->GetListView()->doubleClicked(
            folder->GetModel()->index(QString::fromStdString(t.Str() + "/" + names[0].first + ".txt")));
        QCOMPARE(launcher.opened, (std::vector<std::string>{t.Str() + "/" + names[0].first + ".txt"}));
    }
};

QUILLON_GUI_TEST(ShellBrowseViewTest)
#include "ShellBrowseViewTest.moc"
