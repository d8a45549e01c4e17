// The "Ftp Profile" panel on a temporary Projects folder, together with the connection form it
// talks to over the bus.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/TemplNode.h"
#include "app/ftp/TreeTemplDlg.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgIds.h"
#include "platform/desktop/SecretProtector.h"
#include "support/RecordingUi.h"
#include "ui/controls/ControlIds.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <sys/stat.h>

using namespace ftptest;
using quillon::FindControl;
namespace fs = std::filesystem;

namespace {

// The panel's template file in the Projects folder; BackupFile is where a later save keeps the
// file it replaces.
fs::path TemplateFile()
{
    return fs::path(CAppSettings::GetProjectsFolder()) / "FtpTemplate.txt";
}

fs::path BackupFile()
{
    return fs::path(CAppSettings::GetProjectsFolder()) / "FtpTemplate.bak";
}

// Keeps only the nine permission bits so they can be compared with 0600; stat's result is ignored,
// so a missing file gives 0.
unsigned Mode(const fs::path& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Run from init before every slot, so each case starts with an empty Projects folder and no
// template or backup file.
void FreshProjects()
{
    fs::remove_all(CAppSettings::GetProjectsFolder());
    fs::create_directories(CAppSettings::GetProjectsFolder());
}

// Folder "Work" holding site "Inner", and site "Top" under the root.
void WriteSampleTemplates()
{
    // Key 0 holds the host name, key 1 the host address and key 3 the password; only "Inner" has a
    // password, in the old coded form that reads as "abc".
    WriteTextFile(TemplateFile(),
        "<NODE name='My Ftp Sites' type='1'>"
        "<NODE name='Work' type='2'><NODE name='Inner' type='3' op='0=Inner;1=inner.test;3=610301;'></NODE></NODE>"
        "<NODE name='Top' type='3' op='0=Top;1=top.test;'></NODE>"
        "</NODE>");
}

void Choose(CTreeTemplDlg& panel, const char* name)
{
    // QVERIFY2 returns only from this helper, so on a failed lookup the calling test carries on
    // with a null item.
    QTreeWidgetItem* item = FindItem(panel.GetTree(), name);
    QVERIFY2(item, name);
    // Moving the current item is what makes the panel react to the choice, filling the connection
    // form and updating the buttons, as the tests below rely on.
    panel.GetTree()->setCurrentItem(item);
}

QLineEdit* OpenLabelEditor(CTreeTemplDlg& panel, const char* name)
{
    QTreeWidgetItem* item = FindItem(panel.GetTree(), name);
    panel.GetTree()->setCurrentItem(item);
    // Editors closed before are deleted later; only the open one may be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The inline editor opens as a QLineEdit under the viewport; findChild returns the first one,
    // which is why editors waiting to be deleted are flushed first.
    panel.GetTree()->editItem(item);
    return panel.GetTree()->viewport()->findChild<QLineEdit*>();
}

} // namespace

class TreeTemplDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each slot, not once for the class.
    void init() { FreshProjects(); }

    void NoFileGivesOneRootWrittenOnClose()
    {
        {
            // The inner block ends the panel's life before the checks that follow; with no file at
            // the start, destroying the panel writes one, readable by the owner only.
            CTreeTemplDlg panel;
            QCOMPARE(panel.GetTree()->topLevelItemCount(), 1);
            QCOMPARE(panel.GetTree()->topLevelItem(0)->text(0), QString("My Ftp Sites"));
            QCOMPARE(panel.GetTree()->topLevelItem(0)->childCount(), 0);
            // Merely opening the panel with no file does not create one.
            QVERIFY(!fs::exists(TemplateFile()));
        }
        QVERIFY(fs::exists(TemplateFile()));
        QCOMPARE(Mode(TemplateFile()), 0600u);
        QVERIFY(ReadTextFile(TemplateFile()).find("My Ftp Sites") != std::string::npos);
    }

    void SecondSaveKeepsThePreviousFileAsBak()
    {
        CTreeTemplDlg panel;
        // The first save, with no earlier file, makes no backup.
        panel.SaveTemplates();
        const std::string first = ReadTextFile(TemplateFile());
        QVERIFY(!fs::exists(BackupFile()));
        panel.GetRoot()->SetName("Renamed root");
        panel.SaveTemplates();
        // The second save keeps the earlier content as the .bak file, again owner-only, and writes
        // the new root name into the template file.
        QCOMPARE(ReadTextFile(BackupFile()), first);
        QCOMPARE(Mode(BackupFile()), 0600u);
        QVERIFY(ReadTextFile(TemplateFile()).find("Renamed root") != std::string::npos);
    }

    void PasswordIsWrittenProtectedAndChoosingFillsThePlainOne()
    {
        WriteSampleTemplates();
        // The form outlives both panels, so the second panel fills the same form; choosing a site
        // fills the form from it over the bus.
        CFtpPropDlg form;
        {
            // The panel lives only inside this block, so the typed password is written out when it
            // is destroyed.
            CTreeTemplDlg panel;
            panel.show();
            // The old coded value of "Inner" reads as its plain password.
            Choose(panel, "Inner");
            QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kPasswordId)->text(), QString("abc"));
            QCOMPARE(form.GetLoginInfo().GetHostAddress(), std::string("inner.test"));
            // A typed password is kept only protected.
            auto* password = FindControl<QLineEdit>(&form, CFtpPropDlg::kPasswordId);
            password->clear();
            // Typing into the form's password field updates the chosen site's password through the
            // bus.
            QTest::keyClicks(password, FtpServerFixture::Password());
        }
        const std::string file = ReadTextFile(TemplateFile());
        QVERIFY(file.find(FtpServerFixture::Password()) == std::string::npos);
        // Neither the plain password nor its old coded form (EncodeFtpPassword) may appear in the
        // saved file.
        QVERIFY(file.find(EncodeFtpPassword(FtpServerFixture::Password())) == std::string::npos);
        // Only "Inner" has a key 3, so the first "3=" starts its password; the text from there on
        // is checked as a protected secret.
        const size_t key = file.find("3=");
        QVERIFY(key != std::string::npos);
        QVERIFY(quillon::IsProtectedSecret(file.substr(key + 2)));

        // A new panel reads the saved file again, and choosing "Inner" opens the protected value
        // back into the typed plain password.
        CTreeTemplDlg again;
        again.show();
        Choose(again, "Inner");
        QCOMPARE(form.GetLoginInfo().GetPassword(), std::string(FtpServerFixture::Password()));
    }

    void NewSiteGoesUnderRootOrTheChosenFolder()
    {
        WriteSampleTemplates();
        CFtpPropDlg form;
        CTreeTemplDlg panel;
        panel.show();
        // Each row gives the item chosen, the host name put into the form, the parent the new site
        // must get, and its name: a chosen site places the new one beside it under the root, a
        // chosen folder holds it, and an empty or spaces-only host name gives "NewSite".
        const struct {
            const char* chosen;
            const char* formHost;
            const char* parent;
            const char* name;
        } cases[] = {
            {"My Ftp Sites", "", "My Ftp Sites", "NewSite"},
            {"Top", "Typed host", "My Ftp Sites", "Typed host"},
            {"Work", "  ", "Work", "NewSite"},
        };
        for (const auto& c : cases) {
            Choose(panel, c.chosen);
            // Set after Choose, because choosing a site fills the form from that site.
            form.GetLoginInfo().SetHostName(c.formHost);
            // The new site takes its name from the form's host name and becomes both the selected
            // node and the current tree item.
            panel.RunCommand(CTreeTemplDlg::kNewSiteCommand);
            CTemplNode* site = panel.GetSelectedNode();
            QVERIFY2(site && site->GetType() == CTemplNode::kSite, c.chosen);
            QCOMPARE(site->GetName(), std::string(c.name));
            QCOMPARE(site->GetParent()->GetName(), std::string(c.parent));
            QCOMPARE(panel.GetTree()->currentItem()->text(0), QString(c.name));
        }
        // Adding sites marks the panel as modified.
        QVERIFY(panel.IsModified());
    }

    void TypingTheHostNameRenamesOnlyWhileShown()
    {
        WriteSampleTemplates();
        CFtpPropDlg form;
        form.show();
        CTreeTemplDlg panel;
        panel.show();
        // Choosing "Top" loads its host name "Top" into the form's host name field.
        Choose(panel, "Top");
        auto* hostName = FindControl<QLineEdit>(&form, CFtpPropDlg::kHostNameId);
        hostName->setFocus();
        // end(false) moves the cursor to the end without selecting, so each key appends to "Top".
        hostName->end(false);
        QTest::keyClick(hostName, 'X');
        // Each keystroke renames the tree item at once while the panel is visible.
        QCOMPARE(FindItem(panel.GetTree(), "TopX") != nullptr, true);
        QTest::keyClick(hostName, 'Y');
        QVERIFY(FindItem(panel.GetTree(), "TopXY"));
        // Once the panel is hidden, form edits no longer rename the item, so the 'Z' never reaches
        // the tree.
        panel.hide();
        QTest::keyClick(hostName, 'Z');
        QVERIFY(FindItem(panel.GetTree(), "TopXY"));
        QVERIFY(!FindItem(panel.GetTree(), "TopXYZ"));
    }

    void EnterCommitsTheLabelEscAndFocusLossKeepIt()
    {
        WriteSampleTemplates();
        CFtpPropDlg form;
        CTreeTemplDlg panel;
        panel.show();
        // The inline editor needs the window on screen, hence the wait before any editor is
        // opened.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QLineEdit* editor = OpenLabelEditor(panel, "Top");
        QVERIFY(editor);
        editor->setText("Escaped");
        // Escape drops the typed text; the label stays "Top" and the panel itself stays open.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(FindItem(panel.GetTree(), "Top"));
        QVERIFY(panel.isVisible());

        editor = OpenLabelEditor(panel, "Top");
        QVERIFY(editor);
        editor->setText("Lost focus");
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        // Neither a focus-out on the editor nor moving the selection to "Work" commits the typed
        // text.
        QApplication::sendEvent(editor, &out);
        // A click on another item ends the edit as well.
        panel.GetTree()->setCurrentItem(FindItem(panel.GetTree(), "Work"));
        QVERIFY(FindItem(panel.GetTree(), "Top"));
        QVERIFY(!FindItem(panel.GetTree(), "Lost focus"));

        editor = OpenLabelEditor(panel, "Top");
        QVERIFY(editor);
        editor->setText("Renamed");
        // Return commits the new label without closing the panel.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(FindItem(panel.GetTree(), "Renamed"));
        QVERIFY(panel.isVisible());
        std::string hostName;
        // Committing writes the label into the site's host name property and into the form's host
        // name field as well, and leaves the host address alone.
        QVERIFY(panel.GetSelectedNode()->GetProp(CTemplNode::kPropHostName, hostName));
        QCOMPARE(hostName, std::string("Renamed"));
        QCOMPARE(FindControl<QLineEdit>(&form, CFtpPropDlg::kHostNameId)->text(), QString("Renamed"));
        QCOMPARE(form.GetLoginInfo().GetHostAddress(), std::string("top.test"));
    }

    void NamesAreShownWithTheirControlCharactersEscaped()
    {
        // A site whose name in the file holds a terminal's escape: its item shows the name as the
        // log writes it; a label edit starts from the name itself, so Enter keeps it.
        WriteTextFile(TemplateFile(),
            "<NODE name='My Ftp Sites' type='1'>"
            "<NODE name='esc\x1b[31mred' type='3' op='0=esc\x1b[31mred;1=red.test;'></NODE>"
            "</NODE>");
        CFtpPropDlg form;
        CTreeTemplDlg panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTreeWidget* tree = panel.GetTree();
        QTreeWidgetItem* item = FindItem(tree, "esc\x1b[31mred");
        QVERIFY(item);
        // ShownText reads what the view paints, with the escape byte written as the four
        // characters \x1b, while the item itself keeps the raw byte that FindItem matched.
        QCOMPARE(quillon::test::ShownText(tree, tree->indexFromItem(item)), QString("esc\\x1b[31mred"));
        QLineEdit* editor = OpenLabelEditor(panel, "esc\x1b[31mred");
        QVERIFY(editor);
        // The editor starts from the raw name, not the escaped text, so pressing Enter without
        // changes keeps the name intact.
        QCOMPARE(editor->text(), QString("esc\x1b[31mred"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(panel.GetSelectedNode()->GetName(), std::string("esc\x1b[31mred"));
    }

    void DeleteCases()
    {
        WriteSampleTemplates();
        // CRecordingUi records each message box and answers it from the answers list, so no real
        // box appears.
        quillon::CRecordingUi ui;
        CTreeTemplDlg panel;
        panel.show();

        // Nothing chosen yet.
        ui.answers = {quillon::kIdYes};
        // With nothing chosen, delete still asks first; after the Yes, a second box says "Select
        // folder first".
        panel.OnDelete();
        QCOMPARE(ui.boxes.size(), size_t(2));
        QCOMPARE(ui.boxes[0].text, std::string("Are you sure you want to delete item?"));
        QCOMPARE(ui.boxes[0].caption, std::string("Delete"));
        QCOMPARE(ui.boxes[1].text, std::string("Select folder first"));
        QCOMPARE(ui.boxes[1].caption, std::string("Message"));

        // The root stays.
        Choose(panel, "My Ftp Sites");
        // The Delete button is off for the root, and calling OnDelete directly must refuse as
        // well: both of the root's children remain.
        QVERIFY(!FindControl<QPushButton>(&panel, CTreeTemplDlg::kDeleteId)->isEnabled());
        ui.answers = {quillon::kIdYes};
        panel.OnDelete();
        QCOMPARE(panel.GetRoot()->GetChildren().GetCount(), 2);

        // No keeps the site.
        Choose(panel, "Top");
        // Answering No keeps the site.
        ui.answers = {quillon::kIdNo};
        panel.OnDelete();
        QVERIFY(FindItem(panel.GetTree(), "Top"));
    }

    void DeletedSiteIsNeverWrittenAgain()
    {
        WriteSampleTemplates();
        quillon::CRecordingUi ui;
        CFtpPropDlg form;
        form.show();
        CTreeTemplDlg panel;
        panel.show();
        Choose(panel, "Inner");
        ui.answers = {quillon::kIdYes};
        panel.OnDelete();
        QVERIFY(!FindItem(panel.GetTree(), "Inner"));
        // After the delete the selection is empty or points at another node, never at the deleted
        // site.
        CTemplNode* now = panel.GetSelectedNode();
        QVERIFY(!now || now->GetName() != "Inner");
        // The form's edits go wherever the tree now points: never into the deleted site (the
        // sanitizer build would catch a write into freed memory here).
        auto* hostName = FindControl<QLineEdit>(&form, CFtpPropDlg::kHostNameId);
        QTest::keyClicks(hostName, "after");
        auto* password = FindControl<QLineEdit>(&form, CFtpPropDlg::kPasswordId);
        QTest::keyClicks(password, "pw");
        // The typing afterwards must not bring "Inner" back anywhere under the root.
        QVERIFY(panel.GetRoot()->FindByName("Inner") == nullptr);
    }

    void ButtonsFollowTheSelection()
    {
        WriteSampleTemplates();
        CTreeTemplDlg panel;
        panel.show();
        // Root allows only adding, a folder allows delete and both adds, and a site allows delete
        // but neither add.
        const struct {
            const char* chosen;
            bool del;
            bool add;
        } cases[] = {{"My Ftp Sites", false, true}, {"Work", true, true}, {"Top", true, false}};
        for (const auto& c : cases) {
            Choose(panel, c.chosen);
            QCOMPARE(FindControl<QPushButton>(&panel, CTreeTemplDlg::kDeleteId)->isEnabled(), c.del);
            QCOMPARE(FindControl<QPushButton>(&panel, CTreeTemplDlg::kNewSiteId)->isEnabled(), c.add);
            QCOMPARE(FindControl<QPushButton>(&panel, CTreeTemplDlg::kNewFolderId)->isEnabled(), c.add);
        }
    }
};

QUILLON_GUI_TEST(TreeTemplDlgTest)
#include "TreeTemplDlgTest.moc"
