/*
 * Builds the setup wizard's windows over fixed sample data: every wizard page, every properties
 * tab of a source, an FTP source, the Exclude and Network dialogs, and two boxes from the pages'
 * checks. SampleItem gives each sheet the same job, with a compressed, password-protected
 * transform, an exclude filter and a weekly schedule, and a block may change it before the sheet
 * is made. Each window lives in its own block, so it is destroyed before the next is built.
 * CSampleNetwork stands in as the process-wide network browser for the Network dialog while it
 * exists. Pictures go through the save callback and boxes through grabBox, both supplied by the
 * caller.
 */
#include "WizardShots.h"

#include "app/wizard/ExcludeDlg.h"
#include "app/wizard/NetworkBrowseDlg.h"
#include "app/wizard/WizardSheet.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "model/app/AppSettings.h"
#include "platform/files/AtomicFile.h"
#include "platform/system/Clock.h"
#include "platform/desktop/NetworkBrowser.h"
#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <filesystem>
#include <map>

namespace {

// Every block starts from this item, so the pictures agree; the schedule's day mask is the same 2
// | 8 | 32 as the schedule rows of the main program.
CZemItem SampleItem()
{
    CZemItem item;
    item.SetDefaults();
    item.SetSolutionName("Home");
    item.SetProjectName("Documents");
    item.SetJobName("Nightly");
    CTansPoint& from = item.GetFromPoint();
    from.SetType(CTansPoint::kFolder);
    from.SetName("FromReports");
    from.SetPath("/home/anna/Documents/Reports/");
    CTansform& transform = item.GetTransform();
    transform.SetType(CTansform::kCompress | CTansform::kAutoZipName |
                      CTansform::kPasswordProtected);
    transform.SetZipPrefix("reports");
    transform.SetZipPassword("s3cret");
    transform.GetFilter().SetExcludeText("tmp bak");
    transform.GetFilter().SetExcludedFolders({"/home/anna/Documents/Reports/drafts/",
        "/home/anna/Documents/Reports/old/"});
    CTansPoint& to = item.GetToPoint();
    to.SetType(CTansPoint::kFolder);
    to.SetName("ToBackup");
    to.SetPath("/media/anna/Backup/Reports/");
    CDBScheduleObj& row = item.GetSchedule();
    row.m_nEnabled = 1;
    row.m_nRepeat = CDBScheduleObj::RepeatWeekly;
    row.m_nDaysOfWeek = 2 | 8 | 32;
    row.m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 22, 0, 0);
    return item;
}

// Drops question marks and turns spaces into dashes, for example prefix "p-" and caption "What to
// do?" give "p-What-to-do.png".
QString FileName(const QString& prefix, const QString& caption)
{
    QString name = caption;
    name.remove('?');
    name.replace(' ', '-');
    return prefix + name + ".png";
}

// Two servers with their shares.
class CSampleNetwork : public quillon::INetworkBrowser {
public:
    // Registers itself as the process-wide network browser on construction and unregisters on
    // destruction, which is why copying is deleted.
    CSampleNetwork() { quillon::SetNetworkBrowser(this); }
    ~CSampleNetwork() override { quillon::SetNetworkBrowser(nullptr); }
    CSampleNetwork(const CSampleNetwork&) = delete;
    CSampleNetwork& operator=(const CSampleNetwork&) = delete;

    // Answers from fixed data: no start, or a start with an empty remote name, lists two servers;
    // a known server lists its two shares; any other name, a share included, returns false.
    bool Enumerate(const quillon::NetResource* start,
        std::vector<quillon::NetResource>& resources) override
    {
        using namespace quillon;
        auto server = [](const char* name) {
            return NetResource {kResourceScopeGlobalNet, kResourceTypeAny, kResourceDisplayTypeServer,
                kResourceUsageContainer, "", std::string("\\\\") + name, "", kNetworkProviderName};
        };
        auto share = [](const char* host, const char* name) {
            return NetResource {kResourceScopeGlobalNet, kResourceTypeDisk, kResourceDisplayTypeShare,
                kResourceUsageConnectable, "", std::string("\\\\") + host + "\\" + name, "",
                kNetworkProviderName};
        };
        // The servers are keyed by their remote names with the leading double backslash, as
        // server() builds them.
        const std::string key = start ? start->remoteName : "";
        if (key.empty())
            resources = {server("fileserver"), server("nas")};
        else if (key == "\\\\fileserver")
            resources = {share("fileserver", "docs"), share("fileserver", "public")};
        else if (key == "\\\\nas")
            resources = {share("nas", "backup"), share("nas", "media")};
        else
            return false;
        return true;
    }
};

} // namespace

// The sheets of one block are destroyed at its end, before the next block builds its own.
void WizardShots(const std::function<void(const QString&, QWidget*)>& save,
    const std::function<void(const QString&, const std::function<void()>&)>& grabBox)
{
    // Every page in wizard mode.
    {
        CZemNode root("Home", 1);
        CZemItem item = SampleItem();
        CWizardSheet sheet(&item, &root, CWizardSheet::kModeWizard);
        sheet.Prepare();
        sheet.show();
        // In wizard mode the pages are numbered from one in the file name, so the pictures sort in
        // page order.
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            sheet.SetActivePage(i);
            save(FileName(QString("parvelle-Properties-wizard-%1-").arg(i + 1),
                     sheet.GetActivePage()->GetCaption()),
                &sheet);
        }
    }
    // The properties of a Source: one tab per page.
    {
        CZemNode source("FromReports", 4);
        CZemItem item = SampleItem();
        CWizardSheet sheet(&item, &source, CWizardSheet::kModeProperties);
        sheet.Prepare();
        sheet.show();
        // Properties mode shows the pages as tabs, so switching the tab index picks the page whose
        // caption names the file.
        auto* tabs = sheet.findChild<QTabWidget*>();
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            tabs->setCurrentIndex(i);
            save(FileName("parvelle-Properties-source-tab-", sheet.GetActivePage()->GetCaption()),
                &sheet);
        }
    }
    // An FTP source: its host and folder in place of the path.
    {
        CZemNode source("FromSite", 4);
        CZemItem item = SampleItem();
        CTansPoint& from = item.GetFromPoint();
        from.SetType(CTansPoint::kFtpSite);
        from.SetName("FromSite");
        // The path is emptied so that the sheet shows the login's host and remote path instead.
        from.SetPath("");
        from.GetLogin().SetHostAddress("ftp.example.org");
        from.GetLogin().SetRemotePath(CFtpPath("/pub/reports/"));
        CWizardSheet sheet(&item, &source, CWizardSheet::kModeProperties);
        sheet.Prepare();
        sheet.show();
        save("parvelle-Properties-source-ftp-What.png", &sheet);
    }
    // "Exclude" with templates and folders, a template chosen.
    {
        std::filesystem::create_directories(CAppSettings::GetProjectsFolder());
        // The exclude templates file is written before the dialog is made, so its combo box has
        // the three templates.
        quillon::WriteFileAtomically(CAppSettings::GetExcludeFile(),
            "<Office=doc docx xls xlsx><Code=o obj exe pdb ilk><Temporary=tmp bak ~>", 0644,
            nullptr);
        CExcludeDlg dialog(SampleItem(), nullptr);
        dialog.show();
        auto* combo = quillon::FindControl<QComboBox>(&dialog, CExcludeDlg::IDC_TEMPLATES);
        const int index = combo->findText("Temporary");
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which only user interaction sends, so it is
        // emitted by hand for the dialog to apply the template.
        emit combo->activated(index);
        save("parvelle-Exclude.png", &dialog);
    }
    // "Network" over a small network, a share chosen.
    {
        CSampleNetwork network;
        CNetworkBrowseDlg dialog;
        dialog.show();
        auto* tree = quillon::FindControl<QTreeWidget>(&dialog, CNetworkBrowseDlg::IDC_TREE);
        // Each name is expanded after it is chosen, so its children are enumerated and can be
        // found in the next pass; "backup" is the share under "nas".
        for (const char* name : {"fileserver", "nas", "backup"}) {
            const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            if (!found.isEmpty()) {
                tree->setCurrentItem(found.front());
                found.front()->setExpanded(true);
            }
        }
        save("parvelle-Network.png", &dialog);
        // Clears the dialog's network root while the sample browser is still registered, before
        // the block ends.
        CNetworkBrowseDlg::DeleteNetworkRoot();
    }
    // The boxes of the checks.
    {
        CZemNode root("Home", 1);
        CZemItem item = SampleItem();
        CWizardSheet sheet(&item, &root, CWizardSheet::kModeWizard);
        sheet.Prepare();
        sheet.show();
        // Blank text in control 1001 of the first page makes the Next click fail its check and
        // open a box.
        quillon::FindControl<QLineEdit>(sheet.GetActivePage(), 1001)->setText("  ");
        grabBox("parvelle-Entry-is-Missing.png", [&] {
            quillon::FindControl<QPushButton>(&sheet, quillon::ID_WIZNEXT)->click();
        });
    }
    {
        CZemNode source("FromReports", 4);
        CZemItem item = SampleItem();
        CWizardSheet sheet(&item, &source, CWizardSheet::kModeProperties);
        sheet.Prepare();
        sheet.show();
        sheet.findChild<QTabWidget*>()->setCurrentIndex(1);
        // The retyped password has a trailing space and so differs from the sample's password when
        // OK is pressed.
        quillon::FindControl<QLineEdit>(&sheet, CPageCompress::IDC_PASSWORD_RETYPE)->setText("s3cret ");
        grabBox("parvelle-Wrong-Entry.png", [&] {
            quillon::FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
        });
    }
}
