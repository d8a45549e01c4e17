// "Connection Props" against a real pyftpdlib site: the Test button, the two side panels and the
// way the form, the templates and the browse panel follow each other.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpBrowseDlg.h"
#include "app/ftp/FtpConnectionDlg.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/FtpTreeDlg.h"
#include "app/doc/ZemDoc.h"
#include "app/ftp/TreeTemplDlg.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogFile.h"
#include "support/RecordingUi.h"
#include "ui/app/QtUiService.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace ftptest;
using quillon::FindControl;
namespace fs = std::filesystem;

namespace {

QPushButton* Button(QWidget* dialog, int id)
{
    return FindControl<QPushButton>(dialog, id);
}

// Gives the edit focus and moves the cursor to its end without selecting, so the key clicks append
// to the text already there and arrive as keystrokes; "/in/" plus "sub/" gives the "/in/sub/"
// checked later.
void TypeInto(QWidget* form, int id, const QString& text)
{
    auto* edit = FindControl<QLineEdit>(form, id);
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, text);
}

} // namespace

// Each slot builds its own CFtpConnectionDlg. The server-backed slots start an FtpServerFixture,
// and most of them also set a FakeClock. Connections are counted through CountingScope, and
// message boxes through CRecordingUi.
class FtpConnectionDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot; the log file and FtpTemplate.txt used below live in the projects
    // folder, so it must exist first.
    void init() { fs::create_directories(CAppSettings::GetProjectsFolder()); }

    // The form is inset 5 px on the left, top and right and leaves 45 px below for the buttons: a
    // 400x300 dialog gives a form at (5,5) of 390x250. Neither side panel exists until its toggle
    // is first clicked.
    void LayoutOfTheDialog()
    {
        CFtpConnectionDlg dialog;
        QCOMPARE(dialog.windowTitle(), QString("Connection Props"));
        const QRect form = dialog.GetPropDlg()->geometry();
        QCOMPARE(form, QRect(5, 5, dialog.width() - 10, dialog.height() - 50));
        QVERIFY(Button(&dialog, CFtpConnectionDlg::kTestId)->isDefault());
        QCOMPARE(Button(&dialog, quillon::kIdOk)->text(), QString("Ok"));
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kTemplateToggleId)->text(), QString("<<"));
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->text(), QString(">>"));
        QVERIFY(!dialog.GetTemplatePanel());
        QVERIFY(!dialog.GetBrowsePanel());
    }

    // A record copied into the form before DoModal must show in the controls on first show, and
    // text typed there must reach the record when Ok closes the dialog.
    void FirstShowFillsTheFormFromTheCallersRecord()
    {
        CFtpConnectionDlg dialog;
        CFtpLoginInfo point;
        point.SetHostAddress("point.test");
        point.SetRemotePath(CFtpPath("/in/"));
        dialog.GetPropDlg()->GetLoginInfo().Copy(point);
        // The first lambda runs the modal loop; the second drives the dialog while it is open and
        // ends it with Ok.
        quillon::test::RunModal(dialog, [&] { return dialog.DoModal(); }, [&] {
            QCOMPARE(FindControl<QLineEdit>(dialog.GetPropDlg(), CFtpPropDlg::kHostAddressId)->text(),
                QString("point.test"));
            TypeInto(dialog.GetPropDlg(), CFtpPropDlg::kRemotePathId, "sub/");
            Button(&dialog, quillon::kIdOk)->click();
        });
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetPropDlg()->GetLoginInfo().GetRemotePath().GetPath(), std::string("/in/sub/"));
    }

    // Each row gives a password and remote path for the same site; the Test button must raise
    // exactly one box, with the expected caption and opening text, owned by the dialog and never
    // showing the password.
    void TestButtonTable()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        fs::path log = fs::path(CAppSettings::GetProjectsFolder()) / "test.log";
        CLogFile::Open(log.string());
        // Collects every message box in ui.boxes, so caption, text and owner can be read back.
        quillon::CRecordingUi ui;
        const struct {
            const char* name;
            std::string password;
            std::string remotePath;
            const char* caption;
            const char* startsWith;
        } cases[] = {
            {"good site and folder", FtpServerFixture::Password(), "/pub/", "Success",
             "Connection to Ftp server has been tested successfully"},
            {"wrong password", "wrong", "/pub/", "FAIL", "FAIL Test Ftp Connection:\nFtp Error: "},
            {"refused folder", FtpServerFixture::Password(), "/nowhere/", "Ftp Test",
             "Ftp test FAIL:\nOK: Connection\nFAIL: Set cur dir:\nFtp Error: 550"},
        };
        // A fresh dialog per row, and boxes cleared first, so the size check counts only this
        // row's box.
        for (const auto& c : cases) {
            ui.boxes.clear();
            CFtpConnectionDlg dialog;
            CFtpLoginInfo login = SiteLogin(server, c.remotePath);
            login.SetPassword(c.password);
            dialog.GetPropDlg()->GetLoginInfo().Copy(login);
            // Pushes the copied record into the form's controls before Test is pressed.
            dialog.GetPropDlg()->UpdateData(false);
            Button(&dialog, CFtpConnectionDlg::kTestId)->click();
            QVERIFY2(ui.boxes.size() == 1, c.name);
            QCOMPARE(ui.boxes[0].caption, std::string(c.caption));
            // rfind with position 0 is a starts-with test; the wrong-password row fixes only the
            // prefix because the server's own error text follows it.
            QVERIFY2(ui.boxes[0].text.rfind(c.startsWith, 0) == 0, ui.boxes[0].text.c_str());
            QVERIFY(ui.boxes[0].owner == quillon::BoxOwner(&dialog));
            QVERIFY(ui.boxes[0].text.find(FtpServerFixture::Password()) == std::string::npos);
        }
        CLogFile::Close();
        // The log is read only after Close. It must hold the logins, never a numbered retry, and
        // never the password.
        QVERIFY(ReadTextFile(log).find("Login") != std::string::npos);
        // Each test makes one login, the first.
        QVERIFY(ReadTextFile(log).find("(Attempt") == std::string::npos);
        QVERIFY(ReadTextFile(log).find(FtpServerFixture::Password()) == std::string::npos);
    }

    // Both panels open on a shown dialog: templates flush against the left frame edge, browse
    // flush against the right, each as tall as the dialog. Each toggle's arrow then points back
    // the way that closes its panel.
    void PanelsOpenBesideAndCloseToTheirToggles()
    {
        FtpServerFixture server;
        FakeClock clock;
        CFtpConnectionDlg dialog;
        dialog.GetPropDlg()->GetLoginInfo().Copy(SiteLogin(server));
        // A fixed position leaves room on both sides for the panels.
        dialog.move(400, 200);
        dialog.show();
        Button(&dialog, CFtpConnectionDlg::kTemplateToggleId)->click();
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        CTreeTemplDlg* templates = dialog.GetTemplatePanel();
        CFtpBrowseDlg* browse = dialog.GetBrowsePanel();
        QVERIFY(templates && templates->isVisible());
        QVERIFY(browse && browse->isVisible());
        QCOMPARE(templates->windowTitle(), QString("Ftp Profile"));
        QCOMPARE(browse->windowTitle(), QString("Browse for Ftp folder"));
        const QRect frame = dialog.frameGeometry();
        // right() + 1 equals the dialog's left(), so the frames touch with no gap or overlap.
        QCOMPARE(templates->frameGeometry().right() + 1, frame.left());
        QCOMPARE(browse->frameGeometry().left(), frame.right() + 1);
        QCOMPARE(templates->geometry().top(), dialog.geometry().top());
        QCOMPARE(templates->height(), dialog.height());
        QCOMPARE(browse->height(), dialog.height());
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kTemplateToggleId)->text(), QString(">>"));
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->text(), QString("<<"));
        QVERIFY(Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->isChecked());

        // The panels' own buttons close them; the toggles follow and the panels stay made.
        Button(browse, quillon::kIdCancel)->click();
        // Closing by the panel's own button must still flip the toggle's text and checked state
        // back.
        Button(templates, CTreeTemplDlg::kCloseId)->click();
        QVERIFY(!browse->isVisible() && !templates->isVisible());
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kTemplateToggleId)->text(), QString("<<"));
        QCOMPARE(Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->text(), QString(">>"));
        QVERIFY(!Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->isChecked());
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        // Reopening shows the same panel object again; closing hides it and does not destroy it.
        QCOMPARE(dialog.GetBrowsePanel(), browse);
        QVERIFY(browse->isVisible());
    }

    // The browse panel connects only when it opens with a host set. It lists the server's top
    // folder, and it is reused while the site stays the same.
    void BrowsePanelFollowsTheForm()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        // Counts client connects for the length of this slot.
        CountingScope counting;
        CFtpConnectionDlg dialog;
        dialog.show();
        // An empty host address: an empty tree, no connection.
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        // With no host address the tree stays empty and no connection is tried.
        CFtpTreeDlg* tree = dialog.GetBrowsePanel()->GetTreeDlg();
        QCOMPARE(tree->GetTree()->topLevelItemCount(), 0);
        QCOMPARE(counting.counts.connects, 0);
        // Second click closes the panel so the next open sees the new form values.
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();

        CFtpLoginInfo login = SiteLogin(server, "/home/alice/");
        dialog.GetPropDlg()->GetLoginInfo().Copy(login);
        dialog.GetPropDlg()->UpdateData(false);
        // Opening with a filled-in form makes exactly one connection.
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        QCOMPARE(counting.counts.connects, 1);
        // The panel lists the server's top folder, whatever the form's remote path.
        QCOMPARE(tree->GetTree()->topLevelItem(0)->text(0), QString("127.0.0.1/"));
        // Closed and opened again for the same site: no new connection.
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        // Close then reopen for the same site keeps the count at one.
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        QCOMPARE(counting.counts.connects, 1);
        // Typing in the form does not reload the open panel.
        TypeInto(dialog.GetPropDlg(), CFtpPropDlg::kHostNameId, "x");
        // Edits to host name and login while the panel is open do not trigger a reload.
        TypeInto(dialog.GetPropDlg(), CFtpPropDlg::kLoginId, "x");
        QCOMPARE(counting.counts.connects, 1);
        // Ok without a folder chosen keeps the remote path.
        Button(dialog.GetBrowsePanel(), quillon::kIdOk)->click();
        // The browse panel's Ok with nothing chosen leaves both record and edit on "/home/alice/".
        QCOMPARE(dialog.GetPropDlg()->GetLoginInfo().GetRemotePath().GetPath(), std::string("/home/alice/"));
        QCOMPARE(FindControl<QLineEdit>(dialog.GetPropDlg(), CFtpPropDlg::kRemotePathId)->text(),
            QString("/home/alice/"));
    }

    // Selecting a tree item updates the form's edit, the panel's folder label and the record at
    // once, without any Ok.
    void ChosenFolderReachesFormAndLabel()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        CFtpConnectionDlg dialog;
        dialog.GetPropDlg()->GetLoginInfo().Copy(SiteLogin(server));
        dialog.show();
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        CFtpBrowseDlg* browse = dialog.GetBrowsePanel();
        QTreeWidget* tree = browse->GetTreeDlg()->GetTree();
        // Expanding "home" lists its children so "alice" can be found.
        FindItem(tree, "home")->setExpanded(true);
        tree->setCurrentItem(FindItem(tree, "alice"));
        QCOMPARE(FindControl<QLineEdit>(dialog.GetPropDlg(), CFtpPropDlg::kRemotePathId)->text(),
            QString("/home/alice/"));
        QCOMPARE(FindControl<QLabel>(browse, CFtpBrowseDlg::kFolderLabelId)->text(), QString("/home/alice/"));
        QCOMPARE(dialog.GetPropDlg()->GetLoginInfo().GetRemotePath().GetFtpDir(), std::string("/home/alice/"));
    }

    // The tree finds the item by its raw name; only the label is escaped.
    void BrowsePanelShowsTheFolderEscaped()
    {
        // A folder on the server whose name holds a line separator and a terminal's escape: the
        // panel's folder line shows it as the log writes it; the form gets the path itself.
        FtpServerFixture server;
        // Holds a U+2028 line separator and an ESC byte followed by "[31m".
        const std::string name = "sep\u2028esc\x1b[31m";
        std::filesystem::create_directories(server.Root() / "pub" / name);
        FakeClock clock;
        CFtpConnectionDlg dialog;
        dialog.GetPropDlg()->GetLoginInfo().Copy(SiteLogin(server));
        dialog.show();
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        CFtpBrowseDlg* browse = dialog.GetBrowsePanel();
        QTreeWidget* tree = browse->GetTreeDlg()->GetTree();
        FindItem(tree, "pub")->setExpanded(true);
        tree->setCurrentItem(FindItem(tree, QString::fromStdString(name)));
        QCOMPARE(FindControl<QLabel>(browse, CFtpBrowseDlg::kFolderLabelId)->text(),
            QString("/pub/sep\\u2028esc\\x1b[31m/"));
        // The record keeps the unescaped bytes.
        QCOMPARE(dialog.GetPropDlg()->GetLoginInfo().GetRemotePath().GetFtpDir(), "/pub/" + name + "/");
    }

    // Picking a saved site reloads the open browse panel only if it names a different site. Making
    // sites and reselecting the current one make no connection.
    void TemplateChoiceReloadsOnlyAnotherSite()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        CountingScope counting;
        // Removes any saved template file so earlier runs add no sites to the tree.
        fs::remove(fs::path(CAppSettings::GetProjectsFolder()) / "FtpTemplate.txt");
        CFtpConnectionDlg dialog;
        dialog.GetPropDlg()->GetLoginInfo().Copy(SiteLogin(server, "/pub/"));
        dialog.show();
        Button(&dialog, CFtpConnectionDlg::kTemplateToggleId)->click();
        Button(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
        QCOMPARE(counting.counts.connects, 1);
        CTreeTemplDlg* templates = dialog.GetTemplatePanel();
        // Two sites made from the form: the same site, and one logging in anonymously.
        templates->GetTree()->setCurrentItem(FindItem(templates->GetTree(), "My Ftp Sites"));
        // Per the comment above, the new site is made from the form's values; it then becomes the
        // selected node, which is read back at once.
        templates->OnNewSite();
        CTemplNode* same = templates->GetSelectedNode();
        templates->GetTree()->setCurrentItem(FindItem(templates->GetTree(), "My Ftp Sites"));
        templates->OnNewSite();
        CTemplNode* anonymous = templates->GetSelectedNode();
        // Blank login and password make this node a different site from the form's.
        anonymous->SetProp(CTemplNode::kPropLoginName, "");
        anonymous->SetProp(CTemplNode::kPropPassword, "");
        QCOMPARE(counting.counts.connects, 1);

        // Moving to the top item first makes the next selection a real change of current item.
        templates->GetTree()->setCurrentItem(templates->GetTree()->topLevelItem(0));
        templates->GetTree()->setCurrentItem(templates->GetTreeControl().GetItem(same->GetTreeItem()));
        QCOMPARE(counting.counts.connects, 1);
        // The anonymous site reconnects, and its listing shows "public.txt".
        templates->GetTree()->setCurrentItem(templates->GetTreeControl().GetItem(anonymous->GetTreeItem()));
        QCOMPARE(counting.counts.connects, 2);
        QVERIFY(FindItem(dialog.GetBrowsePanel()->GetTreeDlg()->GetTree(), "public.txt"));
    }
    // The document hears the client's status lines and lets the windows catch up; none of that may
    // happen while the dialog is being destroyed.
    void ClosingAfterTheBrowsePanelListedTheServer()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        FakeClock clock;
        // Installs a real UI service so the document's handling of status lines runs during the
        // test.
        quillon::CQtUiService service;
        quillon::SetUiService(&service);
        CZemDoc document(nullptr);
        QVERIFY(document.OnNewDocument());
        // Repeated for Ok and Cancel, since either button may close the dialog.
        for (const int closer : {int(quillon::kIdOk), int(quillon::kIdCancel)}) {
            // Allocated on the heap so the test decides exactly when the destructor runs.
            auto* dialog = new CFtpConnectionDlg;
            dialog->GetPropDlg()->GetLoginInfo().Copy(SiteLogin(server));
            CFtpTreeDlg* tree = nullptr;
            quillon::test::RunModal(*dialog, [&] { return dialog->DoModal(); }, [&] {
                Button(dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
                tree = dialog->GetBrowsePanel()->GetTreeDlg();
                QVERIFY(FindItem(tree->GetTree(), "pub"));
                Button(dialog, closer)->click();
            });
            QVERIFY(tree);
            // Read after the modal loop returns but before deletion, so it shows the state left by
            // closing alone.
            const bool connectedAfterClose = tree->GetClient().IsConnected();
            // Snapshot of the document's m_strT5 text taken before the dialog goes away.
            const std::string runText = document.m_strT5;
            bool pumped = false;
            // Queues a call; if deleting the dialog pumped the event loop, pumped would already be
            // true.
            QMetaObject::invokeMethod(qApp, [&pumped] { pumped = true; }, Qt::QueuedConnection);
            delete dialog;
            QVERIFY(!pumped);
            // Pumping now runs the queued call, showing it was posted and merely held back during
            // the delete.
            QCoreApplication::processEvents();
            QVERIFY(pumped);
            // Logged off as the dialog closed, while every window was whole.
            QVERIFY(!connectedAfterClose);
            QVERIFY(runText.find("Logoff") != std::string::npos);
            // The panel's one login is the first attempt, which its title does not number.
            QVERIFY2(runText.find("Login 127.0.0.1 , dir:") != std::string::npos, runText.c_str());
            QVERIFY(runText.find("(Attempt") == std::string::npos);
        }
    }
};

// Registers the test class with the GUI test runner.
QUILLON_GUI_TEST(FtpConnectionDlgTest)
#include "FtpConnectionDlgTest.moc"
