// The editing commands' windows on the sample solution: the Transactions page with rows, the
// "Schedule" sheet of Add to Schedule, and the boxes of Delete, Run and the schedule store.

#include "screenshots/Shots.h"

#include "app/doc/DocSeams.h"
#include "app/doc/ZemDoc.h"
#include "app/pages/FrmFromTo.h"
#include "app/wizard/ScheduleSheet.h"
#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "model/app/AppSettings.h"
#include "model/app/SystemUtils.h"
#include "platform/system/Clock.h"

#include <QTreeWidget>

namespace {

// Gives null when the document has no root, when no node has that name, or when the node found is
// not a CZemNode.
CZemNode* FindNode(CZemDoc& doc, const std::string& name)
{
    return doc.GetRoot() ? dynamic_cast<CZemNode*>(doc.GetRoot()->FindByName(name)) : nullptr;
}

} // namespace

void CommandShots(const ShotTaker& shots)
{
    // The result of PrepareUserData is dropped, so the pictures are taken even when the user's
    // folders or database could not be made.
    std::string error;
    (void)PrepareUserData(error);
    CSQLiteDatabase database(CAppSettings::GetDatabaseFile());
    // The document gets the database only when the file opened; otherwise it runs with no
    // database.
    CZemDoc doc(database.IsOpen() ? &database : nullptr);
    doc.OnNewDocument();
    // No file yet: the sample solution, with one more Destination on an FTP site.
    doc.OnOpenDocument(CAppSettings::GetProjectsFolder() + "Sample Commands.dat");
    CZemNode* source = FindNode(doc, "FromMy SourceFiles");
    CZemNode* job = FindNode(doc, "Job");
    // Without both nodes of the sample, no picture of this file is taken.
    if (!source || !job)
        return;
    // Adds an FTP destination under the first source, so the Transactions page and the schedule
    // have one more row to show.
    auto* ftp = AttachChildNode(source, new CZemNode("ToOffsite", CObjNode::kDestination));
    ftp->GetPoint().SetType(CTansPoint::kFtpSite);
    ftp->GetPoint().SetName("ToOffsite");
    ftp->GetPoint().SetUrl("ftp://backup.example.org/home/offsite");
    ftp->CreateGuid();
    {
        QWidget host;
        host.resize(760, 200);
        // The page is a child of the host; the host is destroyed at the end of this block, taking
        // the page with it.
        auto* page = new CFrmFromTo(&host, &doc);
        doc.GetRightPages().AddPage(2, page, &host);
        doc.GetRightPages().ShowPage(2);
        page->setGeometry(host.rect());
        host.show();
        // Selecting the job after the host is shown lets the page fill its list, and the second
        // top-level row is then made current.
        doc.SelectNode(job);
        page->GetList()->setCurrentItem(page->GetList()->topLevelItem(1));
        shots.save("parvelle-Transactions.png", &host);
        // Clears the document's right pages while the page still exists, before the host and its
        // child are destroyed.
        doc.GetRightPages().DeleteAll();
    }
    {
        CDBScheduleObj row;
        doc.FillNodeSchedule(row, source);
        // A fixed start time keeps the sheet's picture the same on every run.
        row.m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 22, 0, 0);
        CScheduleSheet sheet(row);
        sheet.Prepare();
        sheet.show();
        shots.save("parvelle-Schedule-Add-to-Schedule.png", &sheet);
    }
    shots.grabBox("parvelle-Delete.png", [&] { doc.DeleteNode(job); });
    shots.grabBox("parvelle-Run-confirmation.png", [&] { doc.RunItems(); });
    shots.grabBox("parvelle-Error-run.png", [] {
        ErrorBox(nullptr, "Found error while backing up files. Please see log information");
    });
    // A stored schedule, then the two questions of storing it again.
    CDBScheduleObj row;
    doc.FillNodeSchedule(row, source);
    row.m_nEnabled = 1;
    row.m_nRepeat = CDBScheduleObj::RepeatDaily;
    row.m_tStartDateTime = quillon::MakeLocalTime(2024, 3, 14, 22, 0, 0);
    // The two later boxes come only when this first store succeeded; storing the same row again
    // asks the duplicate question, and storing it disabled asks the delete question.
    if (doc.StoreNodeSchedule(source, row)) {
        shots.grabBox("parvelle-Duplicate-Schedule.png",
            [&] { doc.StoreNodeSchedule(source, row); });
        row.m_nEnabled = 0;
        shots.grabBox("parvelle-Delete-Confirmation.png",
            [&] { doc.StoreNodeSchedule(source, row); });
    }
    // Clearing the flags before closing keeps the close from asking to save the sample.
    doc.SetModifiedFlag(false);
    doc.GetRoot()->ClearModifiedTree();
    doc.OnCloseDocument();
}
