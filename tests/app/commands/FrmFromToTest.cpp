// The Transactions page on the real document: its columns and rows as a table of cases, the
// commands' enabling, selection by keyboard and mouse, a refill, double-click, Delete and
// Properties through the page, and its context menu.

#include "GuiTest.h"

#include "CommandsTestSupport.h"
#include "app/doc/AppCommands.h"
#include "app/pages/FrmFromTo.h"
#include "ui/commands/CommandIds.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

using cmdtest::Fixture;
using cmdtest::FolderNode;
using cmdtest::ScriptedSheets;

namespace {

struct PageFixture : Fixture {
    PageFixture()
    {
        host.resize(760, 300);
        page = new CFrmFromTo(&host, &doc);
        // The page is registered as right page 2 and then shown through that same index.
        doc.GetRightPages().AddPage(2, page, &host);
        doc.GetRightPages().ShowPage(2);
        // Geometry is set by hand so the list starts at the host's 760 pixel width. The width
        // cases in profileColumnTakesTheSpareRoom return to that width.
        page->setGeometry(host.rect());
        host.show();
        // Key and mouse clicks below need a window that is mapped, with real item rectangles.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Three more pairs beside SrcA/DstA and SrcB/DstB: blank names; compressed with
        // exclusions; blank exclusions with an FTP destination.
        CZemNode* task = Node("Task");
        // Both names are blank, so the Profile column shows only the "/" that joins source and
        // destination names. This pair reuses the SrcA/DstA folders.
        CZemNode* blank = FolderNode(task, "", CObjNode::kSource, data + "SrcA/");
        FolderNode(blank, "", CObjNode::kDestination, data + "DstA/");
        CZemNode* docs = FolderNode(task, "Docs", CObjNode::kSource, data + "SrcB/");
        // A compressing transform shows "Y" in the Compression column. Exclude text "*.tmp" shows
        // "Y" in the Exclude column.
        docs->GetTransform().SetType(CTansform::kCompress);
        docs->GetTransform().GetFilter().SetExcludeText("*.tmp");
        FolderNode(docs, "Backup", CObjNode::kDestination, data + "DstB/");
        CZemNode* spaces = FolderNode(task, "Spaces", CObjNode::kSource, data + "SrcB/");
        // Exclude text of only spaces and a tab counts as none: the Spaces/Ftp row expects an
        // empty Exclude column.
        spaces->GetTransform().GetFilter().SetExcludeText("  \t ");
        CZemNode* ftp = FolderNode(spaces, "Ftp", CObjNode::kDestination, "");
        ftp->GetPoint().SetType(CTansPoint::kFtpSite);
        ftp->GetPoint().SetUrl("ftp://127.0.0.1/pub/backup");
        task->RegenerateGuids(false);
        // Selecting the Task fills the list. The fixture's SrcA/DstA and SrcB/DstB come first,
        // then the three pairs above in the order they were made.
        doc.SelectNode(task);
    }
    QTreeWidget* List() const { return page->GetList(); }
    // Each top-level row becomes its five column texts, in list order, so a whole table can be
    // compared case by case.
    std::vector<QStringList> Rows() const
    {
        std::vector<QStringList> rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QStringList row;
            for (int column = 0; column < 5; ++column)
                row << List()->topLevelItem(i)->text(column);
            rows.push_back(row);
        }
        return rows;
    }
    // Matches the Profile column exactly and returns the first hit, or null. QVERIFY(f.Row(...))
    // therefore checks that a row is present.
    QTreeWidgetItem* Row(const QString& profile) const
    {
        const auto found = List()->findItems(profile, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // Fills a fresh state for the id through the page's own update handler and reads its enabled
    // flag.
    bool Enabled(int id) const
    {
        quillon::CCommandState state(id);
        page->RunCommandUpdate(id, state);
        return state.IsEnabled();
    }

    // As a member, host is destroyed before the base Fixture and its doc.
    QWidget host;
    CFrmFromTo* page = nullptr;
};

} // namespace

class FrmFromToTest : public QObject {
    Q_OBJECT

private slots:
    void columnsAndRows();
    void profileColumnTakesTheSpareRoom();
    void selectionEnablingAndRefill();
    void propertiesDeleteAndMenu();
    void namesAreShownWithTheirControlCharactersEscaped();
};

void FrmFromToTest::columnsAndRows()
{
    PageFixture f;
    QTreeWidget* list = f.List();
    QCOMPARE(list->objectName(), QString("1005"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    // Header clicks do nothing, so the row order compared below is the one the page produced.
    QVERIFY(!list->header()->sectionsClickable());
    // Each header text paired with the width the page is expected to start from.
    const std::pair<QString, int> columns[] = {
        {"Profile", 25}, {"Source", 255}, {"Compression", 25}, {"Exclude", 25}, {"Destination", 255}};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(list->headerItem()->text(i), columns[i].first);
        // At least as wide as given, and never narrower than the header's text.
        const int textWidth = list->header()->fontMetrics().horizontalAdvance(columns[i].first);
        QVERIFY(list->columnWidth(i) >= columns[i].second);
        QVERIFY2(list->columnWidth(i) > textWidth, qPrintable(columns[i].first));
        // Where the given width exceeds the text by more than 20 pixels, the width must be exact.
        // Source and Destination at 255 land here. Compression at 25 is narrower than its own
        // text, so it only has to grow past that text.
        if (columns[i].second > textWidth + 20)
            QCOMPARE(list->columnWidth(i), columns[i].second);
    }
    const QString data = QString::fromStdString(f.data);
    // The Profile column is the source name, "/", then the destination name. Blank names give just
    // "/".
    const std::vector<QStringList> expected = {
        {"SrcA/DstA", data + "SrcA/", "", "", data + "DstA/"},
        {"SrcB/DstB", data + "SrcB/", "", "", data + "DstB/"},
        {"/", data + "SrcA/", "", "", data + "DstA/"},
        {"Docs/Backup", data + "SrcB/", "Y", "Y", data + "DstB/"},
        {"Spaces/Ftp", data + "SrcB/", "", "", "127.0.0.1/pub/backup/"},
    };
    const std::vector<QStringList> rows = f.Rows();
    QCOMPARE(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], expected[i]);
    // Codes 1 and 4 empty the list; 17 fills it again.
    f.doc.NotifyAll(nullptr, kChangeContentsDeleted);
    QCOMPARE(list->topLevelItemCount(), 0);
    // The refill brings back all five rows in the same order, from the same Task.
    f.doc.RebuildItems();
    QCOMPARE(list->topLevelItemCount(), 5);
}

void FrmFromToTest::profileColumnTakesTheSpareRoom()
{
    PageFixture f;
    CZemNode* task = f.Node("Task");
    // The long names make the Profile text wider than the width the page first gives that column.
    CZemNode* source = FolderNode(task, "FromMy SourceFiles", CObjNode::kSource, f.data + "SrcA/");
    FolderNode(source, "ToMy BackupFiles", CObjNode::kDestination, f.data + "DstA/");
    task->RegenerateGuids(false);
    f.doc.SelectNode(task);
    QTreeWidget* list = f.List();
    QVERIFY(f.Row("FromMy SourceFiles/ToMy BackupFiles"));
    // The widths as first made. Source and Destination are pinned at 255; the other three are read
    // from the list.
    const int made[] = {list->columnWidth(0), 255, list->columnWidth(2), list->columnWidth(3), 255};
    // The cast reaches the public declaration in QAbstractItemView. The virtual call still lands
    // in the tree view's version, which measures the rows of column 0.
    const int profileText = static_cast<QAbstractItemView*>(list)->sizeHintForColumn(0);
    // Without this the case would prove nothing, since the Profile column would already fit its
    // text.
    QVERIFY(profileText > made[0]);
    // The list of a window maximised on a 1280 pixels wide screen, then the default width again.
    const struct {
        int width;
        bool roomForProfile;
    } cases[] = {{1000, true}, {760, false}, {1000, true}};
    for (const auto& c : cases) {
        f.host.resize(c.width, 300);
        f.page->setGeometry(f.host.rect());
        // Lets the resize reach the list, so its column layout reacts before the widths are read.
        QCoreApplication::processEvents();
        const QString at = QString::number(c.width);
        int total = 0;
        for (int i = 0; i < 5; ++i)
            total += list->columnWidth(i);
        // Only the Profile column may move; columns 1 to 4 keep their made widths at every host
        // width.
        for (int i = 1; i < 5; ++i)
            QVERIFY2(list->columnWidth(i) == made[i], qPrintable(at));
        if (c.roomForProfile) {
            // With room, Profile shows its whole text and the five columns still fit the viewport,
            // with no horizontal scrolling.
            QVERIFY2(list->columnWidth(0) >= profileText, qPrintable(at));
            QVERIFY2(total <= list->viewport()->width(), qPrintable(at));
        } else {
            QVERIFY2(list->columnWidth(0) >= made[0], qPrintable(at));
            // Without room, Profile either stays at its made width or grows only while the total
            // still fits. The last 1000 case shows it grows again after shrinking.
            QVERIFY2(list->columnWidth(0) == made[0] || total <= list->viewport()->width(),
                qPrintable(at));
        }
    }
}

void FrmFromToTest::selectionEnablingAndRefill()
{
    PageFixture f;
    QTreeWidget* list = f.List();
    // With no row chosen, Delete and Properties are off and the document has no current item.
    QVERIFY(!f.Enabled(quillon::ID_EDIT_CLEAR) && !f.Enabled(ID_PROPERTIES));
    QCOMPARE(f.doc.GetCurrentItem(), nullptr);

    // Keyboard: each row that becomes current and selected becomes the document's item.
    list->setFocus();
    // From no current row, the first Down makes the first row current, which is SrcA/DstA, hence
    // DstA. The second Down moves to SrcB/DstB.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(f.doc.GetCurrentItem());
    QCOMPARE(f.doc.GetCurrentItem()->GetToPoint().GetName(), std::string("DstA"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(f.doc.GetCurrentItem()->GetToPoint().GetName(), std::string("DstB"));
    // Mouse.
    QTreeWidgetItem* docs = f.Row("Docs/Backup");
    // Clicking the row's centre picks that row, whatever the keyboard chose before.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(docs).center());
    QCOMPARE(f.doc.GetCurrentItem()->GetToPoint().GetName(), std::string("Backup"));
    // A chosen row turns both commands on.
    QVERIFY(f.Enabled(quillon::ID_EDIT_CLEAR) && f.Enabled(ID_PROPERTIES));

    // A refill leaves no row chosen and gives the document none.
    f.doc.RebuildItems();
    QCOMPARE(list->topLevelItemCount(), 5);
    QVERIFY(list->selectedItems().isEmpty());
    QCOMPARE(f.doc.GetCurrentItem(), nullptr);
    QVERIFY(!f.Enabled(quillon::ID_EDIT_CLEAR) && !f.Enabled(ID_PROPERTIES));

    // An empty list.
    f.doc.SelectNode(nullptr);
    // Selecting no node leaves the list empty.
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!f.Enabled(quillon::ID_EDIT_CLEAR) && !f.Enabled(ID_PROPERTIES));
}

void FrmFromToTest::propertiesDeleteAndMenu()
{
    PageFixture f;
    ScriptedSheets sheets;
    QTreeWidget* list = f.List();
    // The scripted sheet appends "2" to the destination's name and returns 1. The renamed node and
    // row below show that the edit reached the tree and that the list was refilled.
    sheets.wizard = [](CZemItem& item, CDBScheduleObj&) {
        item.GetToPoint().SetName(item.GetToPoint().GetName() + "2");
        return 1;
    };
    // Double-click: the item's properties on its Task, with the item index.
    QTreeWidgetItem* docs = f.Row("Docs/Backup");
    const QPoint at = list->visualItemRect(docs).center();
    // The view takes a double-click on the row that the first click pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(sheets.modes, (std::vector<int>{2}));
    // The sheet is opened on the row's Task, an ancestor, not on its Source. It gets the
    // document's item page index by address.
    QCOMPARE(sheets.nodes[0], f.Node("Task"));
    QCOMPARE(sheets.pageIndexes[0], &CZemDoc::ItemPageIndex());
    QVERIFY(f.Node("Backup2"));
    QVERIFY(f.Row("Docs/Backup2"));

    // Properties through the page's command.
    list->setCurrentItem(f.Row("SrcB/DstB"));
    // RunCommand returns true once the page handles the id. The "2" shows the same sheet path ran
    // for the current row.
    QVERIFY(f.page->RunCommand(ID_PROPERTIES));
    QVERIFY(f.Node("DstB2"));

    // The keyboard's context menu opens 5 pixels inside the page.
    list->setCurrentItem(f.Row("Docs/Backup2"));
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(), QPoint(-1, -1));
    QApplication::sendEvent(f.page, &keyboard);
    QMenu* menu = f.page->GetContextMenu();
    QVERIFY(menu && menu->isVisible());
    QCOMPARE(menu->objectName(), QString("105"));
    QCOMPARE(menu->pos(), f.page->mapToGlobal(QPoint(5, 5)));
    QStringList texts;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        // A row is current, so every entry is on.
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(texts, QStringList({"Delete", "Properties"}));

    // Its Delete: Yes deletes the row's whole Source.
    f.ui.answers = {quillon::kIdYes};
    menu->actions().at(0)->trigger();
    // Triggering an action in code does not close the menu, so it is hidden by hand before the
    // next steps.
    menu->hide();
    // The prompt names the row by its Profile text. Yes removes the whole Source "Docs", taking
    // the list from 5 rows to 4.
    QCOMPARE(f.ui.boxes.back().text, std::string("Are you sure you want to delete 'Docs/Backup2' ?"));
    QVERIFY(!f.Node("Docs"));
    QCOMPARE(list->topLevelItemCount(), 4);
    // Nothing selected: Delete gives the document nothing.
    f.ui.boxes.clear();
    // After the delete no row is chosen. The command still counts as handled but shows no prompt.
    QVERIFY(f.page->RunCommand(quillon::ID_EDIT_CLEAR));
    QVERIFY(f.ui.boxes.empty());
}

void FrmFromToTest::namesAreShownWithTheirControlCharactersEscaped()
{
    // Points named after folders whose names hold a line break and a terminal's escape: the row
    // shows names and paths as the log writes them, and its item keeps the paths themselves.
    PageFixture f;
    CZemNode* task = f.Node("Task");
    const std::string from = f.data + "line\nbreak/";
    const std::string to = f.data + "esc\x1b[31mred/";
    CZemNode* source = FolderNode(task, "line\nbreak", CObjNode::kSource, from);
    FolderNode(source, "esc\x1b[31mred", CObjNode::kDestination, to);
    task->RegenerateGuids(false);
    f.doc.SelectNode(task);
    // The row is found by the raw name, so the item's stored text keeps the control characters.
    // Only the text shown, as ShownText reads it, is escaped.
    QTreeWidgetItem* row = f.Row("line\nbreak/esc\x1b[31mred");
    QVERIFY(row);
    QTreeWidget* list = f.List();
    const QString data = QString::fromStdString(f.data);
    // "\\n" is a backslash followed by n, and "\\x1b" is four visible characters standing in for
    // the escape byte.
    const QString shown[] = {"line\\nbreak/esc\\x1b[31mred", data + "line\\nbreak/", "", "",
        data + "esc\\x1b[31mred/"};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(quillon::test::ShownText(list, list->indexFromItem(row, column)), shown[column]);
    // The row maps back to its CZemItem, whose locations keep the unescaped paths.
    CZemItem* item = f.page->GetRowItem(row);
    QVERIFY(item);
    QCOMPARE(item->GetFromPoint().GetLocation(), from);
    QCOMPARE(item->GetToPoint().GetLocation(), to);
}

QUILLON_GUI_TEST(FrmFromToTest)
#include "FrmFromToTest.moc"
