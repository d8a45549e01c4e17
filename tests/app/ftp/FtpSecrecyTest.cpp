// The test password in every place the FTP windows write or show: the log file, the template
// file and its backup, the boxes and the status records. It must be in none of them.

#include "GuiTest.h"

#include "FtpDlgTestSupport.h"
#include "app/ftp/FtpBrowseDlg.h"
#include "app/ftp/FtpConnectionDlg.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/FtpTreeDlg.h"
#include "app/ftp/TreeTemplDlg.h"
#include "model/app/AppSettings.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "support/RecordingUi.h"
#include "ui/controls/ControlIds.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

using namespace ftptest;
using quillon::FindControl;
namespace fs = std::filesystem;

// Runs every FTP window with the real password and then searches everything they wrote or showed
// for it.
class FtpSecrecyTest : public QObject {
    Q_OBJECT
private slots:
    // Drives the connection dialog through saving a template, two connection tests (the second at
    // a folder that is missing), browsing, and deleting a remote file. Every output is then
    // checked for the plain password and for its encoded form.
    void PasswordIsNowhere()
    {
        FtpServerFixture server;
        MakeSiteTree(server);
        // The fake clock makes the tree's minimum wait in the browse panel cost no time.
        FakeClock clock;
        const fs::path projects = CAppSettings::GetProjectsFolder();
        fs::create_directories(projects);
        const fs::path log = projects / "secrecy.log";
        // The log is opened before any window exists, so everything the windows log lands in this
        // file; it is closed before the file is read.
        QVERIFY(CLogFile::Open(log.string()));
        quillon::CRecordingUi ui;
        std::string seen;
        CRecordingListener bus;
        // Collects the line and the message text of every status record sent on the bus; other
        // payloads fail the dynamic_cast and are skipped.
        bus.onMsg = [&](CMsg* msg) {
            if (auto* status = dynamic_cast<const CLogStatus*>(msg->GetPayload()))
                seen += status->GetLine() + "\n" + status->GetMessageText() + "\n";
        };
        const std::string password = FtpServerFixture::Password();
        {
            CFtpConnectionDlg dialog;
            dialog.show();
            CFtpPropDlg* form = dialog.GetPropDlg();
            // The form gets the site's login at "/pub/", then its password is cleared and the
            // boxes are refilled from the login info. The new site therefore starts without the
            // password, which is typed only later.
            form->GetLoginInfo().Copy(SiteLogin(server, "/pub/"));
            form->GetLoginInfo().SetPassword("");
            form->UpdateData(false);
            FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTemplateToggleId)->click();
            CTreeTemplDlg* templates = dialog.GetTemplatePanel();
            // A current item is set in the template tree before OnNewSite adds the site; the
            // templates are saved straight away.
            templates->GetTree()->setCurrentItem(templates->GetTree()->topLevelItem(0));
            templates->OnNewSite();
            templates->SaveTemplates();
            // Typed while the site is chosen: the template takes it, protected.
            QTest::keyClicks(FindControl<QLineEdit>(form, CFtpPropDlg::kPasswordId), QString::fromStdString(password));
            // Two connection tests: the first at "/pub/", the second at a folder that does not
            // exist.
            FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTestId)->click();
            form->GetLoginInfo().SetRemotePath(CFtpPath("/missing/"));
            FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTestId)->click();
            // Opens the browse panel, expands "pub" so it is listed, and deletes "c.txt" with Yes
            // queued for the prompt.
            FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
            QTreeWidget* tree = dialog.GetBrowsePanel()->GetTreeDlg()->GetTree();
            FindItem(tree, "pub")->setExpanded(true);
            tree->setCurrentItem(FindItem(tree, "c.txt"));
            ui.answers = {quillon::kIdYes};
            dialog.GetBrowsePanel()->GetTreeDlg()->OnDelete();
            // The delete reached the server, so the session really used the password.
            QVERIFY(!fs::exists(server.Root() / "pub" / "c.txt"));
        }
        // Closed here so the file is complete before it is read below.
        CLogFile::Close();

        for (const auto& box : ui.boxes)
            seen += box.text + "\n" + box.caption + "\n";
        // At least three boxes, and the word "Login" somewhere, so the text searched below is real
        // output.
        QVERIFY(ui.boxes.size() >= 3);
        QVERIFY(seen.find("Login") != std::string::npos);
        // The encoded form is searched too, so the password may not leak in its encoded shape
        // either.
        const std::string coded = EncodeFtpPassword(password);
        const std::string places[][2] = {
            {"log file", ReadTextFile(log)},
            {"template file", ReadTextFile(projects / "FtpTemplate.txt")},
            {"template backup", ReadTextFile(projects / "FtpTemplate.bak")},
            {"boxes and status records", seen},
        };
        for (const auto& [name, text] : places) {
            // Each place must hold text; an empty one would pass the search without proving
            // anything.
            QVERIFY2(!text.empty(), name.c_str());
            QVERIFY2(text.find(password) == std::string::npos, name.c_str());
            QVERIFY2(text.find(coded) == std::string::npos, name.c_str());
        }
    }
};

QUILLON_GUI_TEST(FtpSecrecyTest)
#include "FtpSecrecyTest.moc"
