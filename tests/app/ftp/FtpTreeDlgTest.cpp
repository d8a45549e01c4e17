// The FTP folder tree against a real pyftpdlib site: loading with its wait notice, lazy listing,
// drops of local files and remote deletes.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpTreeDlg.h"
#include "engine/ftp/FtpNode.h"
#include "model/bus/MsgIds.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandIds.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

using namespace ftptest;
namespace fs = std::filesystem;

namespace {

// Builds drag data holding one URL per path. Strings starting with "http" stay web URLs; all
// others become local file URLs. The caller owns the result, and Drag deletes it.
QMimeData* FileUrls(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << (path.startsWith("http") ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// What the tree's viewport did with each of the three drag events.
struct DropResult {
    bool enterAccepted = false;
    bool moveAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction moveAction = Qt::IgnoreAction;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// Enter, move and drop at the point, as a file manager's drag delivers them.
DropResult Drag(CFtpTreeDlg& tree, const QPoint& at, QMimeData* data)
{
    DropResult result;
    QWidget* viewport = tree.GetTree()->viewport();
    // Both copy and move are offered, as a file manager does, so the tree's choice shows in the
    // drop action.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event at once, so its acceptance can be read right after.
    QApplication::sendEvent(viewport, &enter);
    result.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    result.moveAccepted = move.isAccepted();
    result.moveAction = move.dropAction();
    QDropEvent drop(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    result.dropAccepted = drop.isAccepted();
    result.dropAction = drop.dropAction();
    // The events do not take the data, so it is freed here after the drop.
    delete data;
    return result;
}

// The centre of the item's row in viewport coordinates, where drag events are delivered; an item
// that is not shown has an empty rect.
QPoint CentreOf(CFtpTreeDlg& tree, QTreeWidgetItem* item)
{
    return tree.GetTree()->visualItemRect(item).center();
}

} // namespace

// Runs the folder tree against a live pyftpdlib site. Connections, listings and deletes are
// counted through the counting transport.
class FtpTreeDlgTest : public QObject {
    Q_OBJECT
private slots:
    // An empty host address is not an error: LoadSite returns true, but no root is added and no
    // connection is made.
    void EmptyHostAddressConnectsNowhere()
    {
        FtpServerFixture server;
        CountingScope counting;
        CFtpTreeDlg tree;
        CFtpLoginInfo login = SiteLogin(server);
        login.SetHostAddress("");
        QVERIFY(tree.LoadSite(login));
        QCOMPARE(tree.GetTree()->topLevelItemCount(), 0);
        QCOMPARE(counting.counts.connects, 0);
    }

    // Loading lists only the top folder. Each folder is listed on its first expand only, and all
    // listings share one connection.
    void ListsTheTopFolderAndEachFolderOnce()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        CountingScope counting;
        CFtpTreeDlg tree;
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        QTreeWidgetItem* root = tree.GetTree()->topLevelItem(0);
        QVERIFY(root);
        QCOMPARE(root->text(0), QString("127.0.0.1/"));
        // The root comes up already expanded, so its children are listed during the load.
        QVERIFY(root->isExpanded());
        QStringList top = ChildTexts(root);
        top.sort();
        QCOMPARE(top, QStringList({"home", "pub"}));
        QTreeWidgetItem* pub = FindItem(tree.GetTree(), "pub");
        // Not listed yet: the placeholder gives the mark that it can be opened.
        QCOMPARE(ChildTexts(pub), QStringList({"Decoy"}));
        // No listing of "/pub/" yet; operator[] adds the key with 0.
        QCOMPARE(counting.counts.listings["/pub/"], 0);
        // Three open-and-close rounds must still list "/pub/" just once.
        for (int i = 0; i < 3; ++i) {
            pub->setExpanded(true);
            pub->setExpanded(false);
        }
        QStringList listed = ChildTexts(pub);
        listed.sort();
        QCOMPARE(listed, QStringList({"c.txt", "drop"}));
        // Files and folders show their images, also the entry that took the placeholder's item.
        for (int i = 0; i < pub->childCount(); ++i)
            QVERIFY2(!pub->child(i)->icon(0).isNull(), qPrintable(pub->child(i)->text(0)));
        // One listing after the three expands.
        QCOMPARE(counting.counts.listings["/pub/"], 1);
        QTreeWidgetItem* home = FindItem(tree.GetTree(), "home");
        home->setExpanded(true);
        QTreeWidgetItem* alice = FindItem(tree.GetTree(), "alice");
        alice->setExpanded(true);
        for (int i = 0; i < alice->childCount(); ++i)
            QVERIFY2(!alice->child(i)->icon(0).isNull(), qPrintable(alice->child(i)->text(0)));
        // Shown and sized so the viewport can be grabbed as pixels.
        tree.resize(300, 300);
        tree.show();
        FindItem(tree.GetTree(), "docs")->setExpanded(true);
        tree.GetTree()->setCurrentItem(FindItem(tree.GetTree(), "docs"));
        {
            // Each item draws its image, also the file that took the placeholder's item.
            const QImage shot = tree.GetTree()->viewport()->grab().toImage();
            // Counts pixels darker than mid-grey in the first 22 columns of each row. More than 20
            // of them means an image was drawn, not just blank space before the text.
            for (const char* name : {"readme.txt", "a.txt", "docs"}) {
                const QRect r = tree.GetTree()->visualItemRect(FindItem(tree.GetTree(), name));
                int dark = 0;
                for (int x = r.left(); x < r.left() + 22; ++x)
                    for (int y = r.top(); y < r.bottom(); ++y)
                        dark += qGray(shot.pixel(x, y)) < 128;
                QVERIFY2(dark > 20, name);
            }
        }
        // An empty folder loses its placeholder and shows no mark.
        QTreeWidgetItem* drop = FindItem(tree.GetTree(), "drop");
        // Expanding the empty folder lists it and removes the placeholder, leaving no children.
        drop->setExpanded(true);
        QCOMPARE(drop->childCount(), 0);
        // All listings above went over the one connection made by the load.
        QCOMPARE(counting.counts.connects, 1);
    }

    // Retries do not make a login another site, so the second load reuses the connection. A new
    // remote path reconnects and changes the root's text.
    void SameSiteTwiceDoesNotReconnect()
    {
        FtpServerFixture server;
        CountingScope counting;
        CFtpTreeDlg tree;
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        CFtpLoginInfo same = SiteLogin(server);
        same.SetRetries(9); // not part of what makes a site another site
        QVERIFY(tree.LoadSite(same));
        QCOMPARE(counting.counts.connects, 1);
        QVERIFY(tree.LoadSite(SiteLogin(server, "/pub/")));
        QCOMPARE(counting.counts.connects, 2);
        QCOMPARE(tree.GetTree()->topLevelItem(0)->text(0), QString("127.0.0.1/pub/"));
    }

    // Every load, good or refused, is bracketed by a wait notice. A good load is padded to three
    // seconds by sleeping through the fake clock.
    void WaitNoticeBracketsEveryLoadAndLastsThreeSeconds()
    {
        FtpServerFixture server;
        quillon::CRecordingUi ui;
        // loadMs is how far the clock jumps while the notice is up; expectedSleep is the padding.
        // For example, 1000 → 2000, 0 → 3000, 4000 or 3000 → 0, and a refused login never sleeps.
        const struct {
            const char* name;
            int64_t loadMs;
            bool goodPassword;
            int64_t expectedSleep;
        } cases[] = {
            {"fast load", 1000, true, 2000},
            {"instant load", 0, true, 3000},
            {"slow load", 4000, true, 0},
            {"exactly three seconds", 3000, true, 0},
            {"refused login", 1000, false, 0},
        };
        for (const auto& c : cases) {
            CFtpTreeDlg tree;
            FakeClock clock;
                CRecordingListener bus;
            // The jump happens when the notice comes on (A is 1), so the load appears to take
            // exactly loadMs.
            bus.onMsg = [&](CMsg* msg) {
                if (msg->GetId() == MSG_WAIT && msg->GetA().GetInt() == 1)
                    clock.now += c.loadMs;
            };
            CFtpLoginInfo login = SiteLogin(server);
            if (!c.goodPassword)
                login.SetPassword("wrong");
            QCOMPARE(tree.LoadSite(login), c.goodPassword);
            const auto waits = bus.Of(MSG_WAIT);
            // Two messages: on, with the host's text, and off, with empty text, even when the
            // login is refused.
            QVERIFY2(waits.size() == 2, c.name);
            QCOMPARE(waits[0].a, 1);
            QCOMPARE(waits[0].b, std::string("Loading from 127.0.0.1"));
            QCOMPARE(waits[1].a, 0);
            QCOMPARE(waits[1].b, std::string());
            QVERIFY2(clock.slept == c.expectedSleep, c.name);
            // The padding is taken in steps of at most 100 ms.
            QVERIFY2(clock.longestSleep <= 100, c.name);
        }
    }

    // Without a fake clock the padding is real: a fresh load takes at least 2990 ms, 10 ms short
    // of three seconds.
    void AFastLoadReallyWaitsThreeSeconds()
    {
        FtpServerFixture server;
        CFtpTreeDlg tree;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        QVERIFY(clock.elapsed() >= 2990);
    }

    // A refused login shows one "Error" box whose text starts "Ftp Error: " and leaves no root. A
    // second try connects again, so the failure does not stop a retry.
    void RefusedLoginShowsErrorAndCanBeTriedAgain()
    {
        FtpServerFixture server;
        quillon::CRecordingUi ui;
        CountingScope counting;
        CFtpTreeDlg tree;
        FakeClock clock;
        CFtpLoginInfo login = SiteLogin(server);
        login.SetPassword("wrong");
        QVERIFY(!tree.LoadSite(login));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].caption, std::string("Error"));
        // rfind from position 0 tests for a prefix.
        QVERIFY(ui.boxes[0].text.rfind("Ftp Error: ", 0) == 0);
        QCOMPARE(tree.GetTree()->topLevelItemCount(), 0);
        QVERIFY(!tree.LoadSite(login));
        QCOMPARE(counting.counts.connects, 2);
    }

    // Loading sends one MSG_FTP_NODE_CHOSEN with no object. Selecting an item sends its node, the
    // same node GetSelectedNode returns.
    void SelectionTellsTheBus()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        CFtpTreeDlg tree;
        FakeClock clock;
        CRecordingListener bus;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        // The load tells that no folder is chosen.
        QCOMPARE(bus.Of(MSG_FTP_NODE_CHOSEN).size(), size_t(1));
        QVERIFY(bus.Of(MSG_FTP_NODE_CHOSEN)[0].object == nullptr);
        tree.GetTree()->setCurrentItem(FindItem(tree.GetTree(), "pub"));
        const auto chosen = bus.Of(MSG_FTP_NODE_CHOSEN);
        QCOMPARE(chosen.size(), size_t(2));
        // The object carried by the second message is the folder's CFtpNode, with the remote path
        // "/pub/".
        auto* node = dynamic_cast<CFtpNode*>(chosen[1].object);
        QVERIFY(node);
        QCOMPARE(node->GetRemotePath(), std::string("/pub/"));
        QCOMPARE(tree.GetSelectedNode(), node);
    }

    // Three local files dropped on "pub" are uploaded in full. A name already on the server gets a
    // new unique name instead of overwriting, and the local files stay.
    void DroppedFilesArriveWhole()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        quillon::CRecordingUi ui;
        TempDir local;
        // 70000 bytes, with a different last character per file, so each upload is more than a
        // trivial size and the two can be told apart.
        const std::string bytes(70000, '\x5a');
        WriteTextFile(local.Path() / "one.bin", bytes + "1");
        WriteTextFile(local.Path() / "c.txt", "new gamma");
        WriteTextFile(local.Path() / "three.bin", bytes + "3");
        CFtpTreeDlg tree;
        tree.resize(400, 400);
        tree.show();
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        QTreeWidgetItem* pub = FindItem(tree.GetTree(), "pub");
        const QStringList files = {QString::fromStdString((local.Path() / "one.bin").string()),
            QString::fromStdString((local.Path() / "c.txt").string()),
            QString::fromStdString((local.Path() / "three.bin").string())};
        // The drop point is the centre of the "pub" row, so the folder is the target.
        const DropResult result = Drag(tree, CentreOf(tree, pub), FileUrls(files));
        QVERIFY(result.enterAccepted && result.moveAccepted && result.dropAccepted);
        // Copy is chosen from the two actions offered, so the local file is never moved away.
        QCOMPARE(result.moveAction, Qt::CopyAction);
        QCOMPARE(result.dropAction, Qt::CopyAction);
        QCOMPARE(ReadTextFile(server.Root() / "pub" / "one.bin"), bytes + "1");
        QCOMPARE(ReadTextFile(server.Root() / "pub" / "three.bin"), bytes + "3");
        // The name taken on the server gets a unique one; the old file stays as it was.
        QCOMPARE(ReadTextFile(server.Root() / "pub" / "c.txt"), std::string("gamma\n"));
        std::string unique;
        // The renamed upload is found as the one "pub" entry besides "c.txt" whose name starts
        // with "c".
        for (const std::string& name : FolderEntries(server.Root() / "pub"))
            if (name != "c.txt" && name.rfind("c", 0) == 0)
                unique = name;
        QVERIFY(!unique.empty());
        QCOMPARE(ReadTextFile(server.Root() / "pub" / unique), std::string("new gamma"));
        QVERIFY(FindItem(tree.GetTree(), "one.bin"));
        QVERIFY(FindItem(tree.GetTree(), QString::fromStdString(unique)));
        // After the drop, the last uploaded file is the current item.
        QCOMPARE(tree.GetTree()->currentItem(), FindItem(tree.GetTree(), "three.bin"));
        QVERIFY(fs::exists(local.Path() / "one.bin"));
    }

    // UploadFiles stops at the first file that fails: the missing "gone.txt" ends the run, so it
    // returns 1 and "third.txt" is never sent.
    void UploadsStopAtTheFirstFailure()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        quillon::CRecordingUi ui;
        TempDir local;
        WriteTextFile(local.Path() / "first.txt", "1");
        WriteTextFile(local.Path() / "third.txt", "3");
        CFtpTreeDlg tree;
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        // GetNode maps the tree item back to its CFtpNode, the target UploadFiles takes.
        auto* pub = dynamic_cast<CFtpNode*>(quillon::CTreeWidgetControl::GetNode(FindItem(tree.GetTree(), "pub")));
        const QStringList files = {QString::fromStdString((local.Path() / "first.txt").string()),
            QString::fromStdString((local.Path() / "gone.txt").string()),
            QString::fromStdString((local.Path() / "third.txt").string())};
        QCOMPARE(tree.UploadFiles(pub, files), 1);
        QVERIFY(fs::exists(server.Root() / "pub" / "first.txt"));
        QVERIFY(!fs::exists(server.Root() / "pub" / "third.txt"));
    }

    // Drops on a file, on empty space, or of a web link are refused at the move and the drop.
    // Nothing is uploaded and no further connection is made.
    void DropsThatUploadNothing()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        quillon::CRecordingUi ui;
        TempDir local;
        WriteTextFile(local.Path() / "x.txt", "x");
        const QString file = QString::fromStdString((local.Path() / "x.txt").string());
        CountingScope counting;
        CFtpTreeDlg tree;
        tree.resize(400, 400);
        tree.show();
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        QTreeWidgetItem* pub = FindItem(tree.GetTree(), "pub");
        pub->setExpanded(true);
        // (200, 380) lies in the 400×400 viewport below the few rows shown, and "pub" is expanded
        // first so its children have rows to aim at.
        const struct {
            const char* name;
            QPoint at;
            QString url;
        } cases[] = {
            {"on a file", CentreOf(tree, FindItem(tree.GetTree(), "c.txt")), file},
            {"on empty space", QPoint(200, 380), file},
            {"a link that is no local file", CentreOf(tree, FindItem(tree.GetTree(), "drop")),
             "http://127.0.0.1/x.txt"},
        };
        for (const auto& c : cases) {
            const DropResult result = Drag(tree, c.at, FileUrls({c.url}));
            // Refused at the move already, so the drop is refused too, and the local file is never
            // offered for a move.
            QVERIFY2(!result.moveAccepted, c.name);
            QVERIFY2(!result.dropAccepted, c.name);
            QVERIFY2(result.dropAction != Qt::MoveAction, c.name);
        }
        QVERIFY(!fs::exists(server.Root() / "pub" / "x.txt"));
        QVERIFY(!fs::exists(server.Root() / "pub" / "drop" / "x.txt"));
        // Refused drops never open another connection.
        QCOMPARE(counting.counts.connects, 1);
    }

    // Delete asks first: No leaves the file on the server and in the tree, while Yes removes it
    // from both.
    void DeleteAsksThenRemovesTheFile()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        quillon::CRecordingUi ui;
        CFtpTreeDlg tree;
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server, "/home/alice/")));
        quillon::CCommandState state(CFtpTreeDlg::kDeleteCommand);

        // No: both stay.
        tree.GetTree()->setCurrentItem(FindItem(tree.GetTree(), "readme.txt"));
        // RunCommandUpdate returns true when the tree handles the command; it is enabled because a
        // file is selected.
        QVERIFY(tree.RunCommandUpdate(CFtpTreeDlg::kDeleteCommand, state));
        QVERIFY(state.IsEnabled());
        ui.answers = {quillon::kIdNo};
        QVERIFY(tree.RunCommand(CFtpTreeDlg::kDeleteCommand));
        QCOMPARE(ui.boxes.size(), size_t(1));
        // The prompt quotes the file's name and uses "Delete" as its caption.
        QCOMPARE(ui.boxes[0].text, std::string("Are you sure you want to delete 'readme.txt' ?"));
        QCOMPARE(ui.boxes[0].caption, std::string("Delete"));
        QVERIFY(fs::exists(server.UserHome() / "readme.txt"));
        QVERIFY(FindItem(tree.GetTree(), "readme.txt"));

        // Yes: the file goes from the server and from the tree.
        ui.answers = {quillon::kIdYes};
        QVERIFY(tree.RunCommand(CFtpTreeDlg::kDeleteCommand));
        QVERIFY(!fs::exists(server.UserHome() / "readme.txt"));
        QVERIFY(!FindItem(tree.GetTree(), "readme.txt"));
        // The removed item's node is not left selected: either some node is selected or no item is
        // current.
        QVERIFY(tree.GetSelectedNode() != nullptr || tree.GetTree()->currentItem() == nullptr);
        // Only the second prompt was added, so the removal showed no error box.
        QCOMPARE(ui.boxes.size(), size_t(2));
    }

    // Delete is disabled with no site loaded, on the root and on a folder. ID_EDIT_CLEAR is
    // handled but stays disabled.
    void DeleteIsOnlyForFiles()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        CFtpTreeDlg tree;
        FakeClock clock;
        quillon::CCommandState before(CFtpTreeDlg::kDeleteCommand);
        tree.RunCommandUpdate(CFtpTreeDlg::kDeleteCommand, before);
        QVERIFY(!before.IsEnabled());
        QVERIFY(tree.LoadSite(SiteLogin(server, "/home/alice/")));
        for (const char* name : {"127.0.0.1/home/alice/", "docs"}) {
            tree.GetTree()->setCurrentItem(FindItem(tree.GetTree(), name));
            quillon::CCommandState state(CFtpTreeDlg::kDeleteCommand);
            tree.RunCommandUpdate(CFtpTreeDlg::kDeleteCommand, state);
            QVERIFY2(!state.IsEnabled(), name);
        }
        quillon::CCommandState clear(quillon::ID_EDIT_CLEAR);
        QVERIFY(tree.RunCommandUpdate(quillon::ID_EDIT_CLEAR, clear));
        QVERIFY(!clear.IsEnabled());
    }

    // Logged in anonymously, the delete of "public.txt" fails. The file and its item stay, and the
    // only box is the confirmation prompt.
    void RefusedDeleteKeepsTheNodeQuietly()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        quillon::CRecordingUi ui;
        CFtpTreeDlg tree;
        FakeClock clock;
        CFtpLoginInfo anonymous = SiteLogin(server);
        anonymous.SetLoginName("");
        anonymous.SetPassword("");
        QVERIFY(tree.LoadSite(anonymous));
        tree.GetTree()->setCurrentItem(FindItem(tree.GetTree(), "public.txt"));
        ui.answers = {quillon::kIdYes};
        tree.OnDelete();
        QCOMPARE(ui.boxes.size(), size_t(1));
        QVERIFY(fs::exists(server.AnonymousRoot() / "public.txt"));
        QVERIFY(FindItem(tree.GetTree(), "public.txt"));
    }

    void NamesAreShownWithTheirControlCharactersEscaped()
    {
        // A file named with a terminal's escape and a folder with a line separator in its name
        // (a listing line cannot carry a line break): the tree shows them as the log writes them,
        // and their nodes keep the names themselves, so a delete removes that very file.
        FtpServerFixture server;
        // The raw names as they are created on the server.
        const std::string file = "esc\x1b[31mred.txt";
        const std::string folder = "sep\u2028line";
        WriteTextFile(server.Root() / "pub" / file, "red\n");
        std::filesystem::create_directories(server.Root() / "pub" / folder);
        quillon::CRecordingUi ui;
        CFtpTreeDlg tree;
        FakeClock clock;
        QVERIFY(tree.LoadSite(SiteLogin(server)));
        QTreeWidget* view = tree.GetTree();
        // Expanding "pub" lists the two odd entries.
        FindItem(view, "pub")->setExpanded(true);
        const struct {
            std::string name;
            QString shown;
        } cases[] = {{file, "esc\\x1b[31mred.txt"}, {folder, "sep\\u2028line"}};
        for (const auto& c : cases) {
            // findItems matches the raw name, so the item's own text keeps the name unchanged.
            QTreeWidgetItem* item = FindItem(view, QString::fromStdString(c.name));
            QVERIFY2(item, c.name.c_str());
            // ShownText reads what the view draws, which is the escaped form, unlike the item
            // text.
            QCOMPARE(quillon::test::ShownText(view, view->indexFromItem(item)), c.shown);
            view->setCurrentItem(item);
            QVERIFY(tree.GetSelectedNode());
            // The node's remote path is built from the raw name; a folder gets a trailing slash.
            QCOMPARE(QString::fromStdString(tree.GetSelectedNode()->GetRemotePath()),
                QString::fromStdString("/pub/" + c.name + (c.name == folder ? "/" : "")));
        }
        view->setCurrentItem(FindItem(view, QString::fromStdString(file)));
        ui.answers = {quillon::kIdYes};
        // The delete uses the raw path, so the very file with the escape in its name is gone from
        // the server.
        QVERIFY(tree.RunCommand(CFtpTreeDlg::kDeleteCommand));
        QVERIFY(!fs::exists(server.Root() / "pub" / file));
        // Its prompt names it as the tree shows it.
        QCOMPARE(ui.boxes.size(), size_t(1));
        // The prompt shows the escaped name, as the tree draws it.
        QCOMPARE(ui.boxes[0].text, std::string("Are you sure you want to delete 'esc\\x1b[31mred.txt' ?"));
        QCOMPARE(ui.boxes[0].caption, std::string("Delete"));
    }
};

QUILLON_GUI_TEST(FtpTreeDlgTest)
#include "FtpTreeDlgTest.moc"
