// The schedule document over a real database file: the lists and details the dialog shows, and
// schedule properties saved, deleted, cancelled or refused, with a stand-in for the sheet.

#include "KorvathFixture.h"
#include "scheduler/ExecuterMutex.h"
#include "scheduler/LockExecuter.h"
#include "scheduler/ScheduleSheet.h"

#include <algorithm>
#include <future>

using namespace korvath_test;
using namespace std::chrono_literals;

namespace {

// The sheet as a user leaves it: a result, and the edit made on the page.
class StandInSheet : public IScheduleSheet {
public:
    // Show copies the row into edited, applies the test's edit hook if one is set, notes the row's
    // name and the parent it got, and returns the preset result, so each test sets result and edit
    // before calling EditProperties.
    int Show(const CDBScheduleObj& row, void* parent, CDBScheduleObj& edited) override
    {
        shown = row.m_strName;
        owner = parent;
        edited = row;
        if (edit)
            edit(edited);
        return result;
    }
    // Defaults to OK, so the sheet accepts unless a test picks another result.
    int result = kIdOk;
    std::function<void(CDBScheduleObj&)> edit;
    std::string shown;
    void* owner = nullptr;
};

// Each test starts with two schedules on disk, the sheet wired into the document, and two launch
// rows for the daily schedule.
class ScheduleDocTest : public KorvathTest {
protected:
    void SetUp() override
    {
        KorvathTest::SetUp();
        // The document shows its properties through this sheet, so it must be set before any
        // EditProperties call.
        m_doc.SetScheduleSheet(&m_sheet);
        m_daily = ScheduleJob("daily", CDBScheduleObj::RepeatDaily, Local(2025, 7, 1, 8, 0));
        m_weekly = ScheduleJob("weekly", CDBScheduleObj::RepeatWeekly, Local(2025, 7, 2, 9, 0));
        // A history for the daily one: one run done, one to come.
        RawConnection raw = Raw();
        const std::string id = std::to_string(m_daily.m_nID);
        // Adds one row with Status 3 and one with Status 1 for the daily schedule; the assert
        // expects Exec to return an empty string for the insert.
        ASSERT_EQ(raw.Exec("INSERT INTO LaunchOrder (ID_Schedule, DateScheduled, DatePerformed, "
                           "Status, StatusDescription, Note) VALUES (" + id +
                           ", '07/08/2025 08:00:00', '07/08/2025 08:00:05', 3, 'Processed', ''), (" +
                           id + ", '07/09/2025 08:00:00', NULL, 1, 'Pending', '')"),
            "");
    }

    // Under the lock, as the dialog calls them.
    void Load()
    {
        // The lock is taken first, as the dialog does; an assert failure inside this helper only
        // ends the helper, not the calling test.
        const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
        ASSERT_TRUE(m_doc.LoadSchedules()) << m_doc.GetEngine().GetError();
    }
    // A linear search of the loaded list by name that returns the first match, or nullptr when no
    // row has that name.
    const CDBScheduleObj* Row(const std::string& name) const
    {
        for (const CDBObj* row : m_doc.GetSchedules()) {
            const auto* schedule = static_cast<const CDBScheduleObj*>(row);
            if (schedule->m_strName == name)
                return schedule;
        }
        return nullptr;
    }

    StandInSheet m_sheet;
    CDBScheduleObj m_daily;
    CDBScheduleObj m_weekly;
};

// Keeps the set's own order; callers sort the result when they compare it.
std::vector<std::string> Statuses(const CDBLaunchOrderSet& set)
{
    std::vector<std::string> statuses;
    for (const CDBObj* row : set)
        statuses.push_back(static_cast<const CDBLaunchOrder*>(row)->m_strStatusDescription);
    return statuses;
}

} // namespace

TEST_F(ScheduleDocTest, ListsAndDetailsComeFromTheDatabaseWhichIsClosedAgainAfterEach)
{
    Load();
    EXPECT_EQ(m_doc.GetSchedules().GetCount(), 2u);
    // Loading leaves the engine's database closed again once it is done.
    EXPECT_FALSE(m_doc.GetEngine().IsDatabaseOpen());
    ASSERT_NE(Row("daily"), nullptr);

    const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
    m_doc.SelectSchedule(Row("daily"));
    EXPECT_FALSE(m_doc.GetEngine().IsDatabaseOpen());
    std::vector<std::string> statuses = Statuses(m_doc.GetLaunchOrders());
    // Sorted so the check holds whatever order the launch rows come back in.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::string>{"Pending", "Processed"}));
    // The job's description names its destination.
    const std::string job = m_doc.GetJobDescription();
    EXPECT_NE(job.find(Folder(m_usb)), std::string::npos) << job;
    EXPECT_EQ(m_doc.GetDetailsText(), job);
    EXPECT_EQ(m_doc.GetDetails(true), job);

    const CDBLaunchOrder* done = nullptr;
    // Keeps the last processed row; the fixture inserts only one.
    for (const CDBObj* row : m_doc.GetLaunchOrders()) {
        if (static_cast<const CDBLaunchOrder*>(row)->m_nStatus == CDBLaunchOrder::StatusProcessed)
            done = static_cast<const CDBLaunchOrder*>(row);
    }
    ASSERT_NE(done, nullptr);
    m_doc.SelectLaunchOrder(done);
    EXPECT_EQ(m_doc.GetDetailsText(), m_doc.GetEngine().GetDetailsText());
    EXPECT_EQ(m_doc.GetDetails(false), m_doc.GetDetailsText());
    // The fixture's DatePerformed of 07/08/2025 08:00:05 must show in the details, matched up to
    // the minute.
    EXPECT_NE(m_doc.GetDetailsText().find("Performed:....07/08/2025 08:00"), std::string::npos)
        << m_doc.GetDetailsText();

    // Clearing the selection empties both the launch list and the details text.
    m_doc.SelectSchedule(nullptr);
    EXPECT_EQ(m_doc.GetLaunchOrders().GetCount(), 0u);
    EXPECT_EQ(m_doc.GetDetailsText(), "");
    EXPECT_FALSE(m_doc.GetEngine().IsDatabaseOpen());
}

TEST_F(ScheduleDocTest, WithTheDatabaseGoneTheListKeepsItsRows)
{
    Load();
    // With the file gone the load fails, the two rows from the earlier load stay listed, and no
    // new database file is created.
    std::filesystem::remove(m_dbPath);
    const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
    EXPECT_FALSE(m_doc.LoadSchedules());
    EXPECT_EQ(m_doc.GetSchedules().GetCount(), 2u);
    EXPECT_FALSE(std::filesystem::exists(m_dbPath));
}

TEST_F(ScheduleDocTest, PropertiesWithTheEnableFlagOffDeleteTheScheduleItsHistoryAndJobFile)
{
    Load();
    CDBScheduleObj row = *Row("daily");
    // Turning the enabled flag off on the sheet still counts as a save. The schedule row stays
    // with Status 1, its launch rows and job file are removed, and the next load drops it from the
    // list.
    m_sheet.edit = [](CDBScheduleObj& edited) { edited.m_nEnabled = 0; };
    int parent = 0;
    EXPECT_EQ(m_doc.EditProperties(row, &parent), CScheduleDoc::kEditSaved);
    EXPECT_EQ(m_sheet.shown, "daily");
    EXPECT_EQ(m_sheet.owner, &parent);
    EXPECT_EQ(Scalar("SELECT Status FROM Schedule WHERE ID = " + std::to_string(m_daily.m_nID)), "1");
    EXPECT_EQ(LaunchRows(m_daily.m_nID), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(m_daily.m_strTargetFile));
    EXPECT_FALSE(m_doc.GetEngine().IsDatabaseOpen());
    // It leaves the list at the next load; the other stays.
    Load();
    EXPECT_EQ(Row("daily"), nullptr);
    EXPECT_NE(Row("weekly"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_weekly.m_strTargetFile));
}

TEST_F(ScheduleDocTest, PropertiesSavedCancelledBusyOrRefused)
{
    Load();
    m_sheet.edit = [](CDBScheduleObj& edited) { edited.m_strDescription = "Edited"; };
    const std::string id = std::to_string(m_daily.m_nID);

    // Neither a cancelled sheet nor one closed some other way saves anything.
    for (const int result : {2, 0, 7}) {
        CDBScheduleObj row = *Row("daily");
        m_sheet.result = result;
        EXPECT_EQ(m_doc.EditProperties(row, nullptr), CScheduleDoc::kEditCancelled) << result;
        EXPECT_EQ(row.m_strDescription, "Backs up daily") << result;
    }
    EXPECT_EQ(LaunchRows(m_daily.m_nID).size(), 2u);

    // The executer is busy for the whole wait.
    {
        m_sheet.result = IScheduleSheet::kIdOk;
        std::promise<void> held;
        std::promise<void> release;
        // This thread holds the executer lock until release is set. Waiting on held ensures the
        // lock is taken before EditProperties, which then cannot get it within its wait and
        // returns busy.
        std::thread executer([&] {
            const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        CDBScheduleObj row = *Row("daily");
        EXPECT_EQ(m_doc.EditProperties(row, nullptr), CScheduleDoc::kEditBusy);
        release.set_value();
        executer.join();
        // The sheet's edit reaches the caller's row even though nothing is stored.
        EXPECT_EQ(row.m_strDescription, "Edited") << "the row keeps the user's edit";
        EXPECT_EQ(Scalar("SELECT Description FROM Schedule WHERE ID = " + id), "Backs up daily");
    }

    // Accepted and saved, by OK or by Finish: the history goes and the row is marked modified.
    for (const int result : {IScheduleSheet::kIdOk, IScheduleSheet::kIdWizardFinish}) {
        m_sheet.result = result;
        CDBScheduleObj row = *Row("daily");
        EXPECT_EQ(m_doc.EditProperties(row, nullptr), CScheduleDoc::kEditSaved) << result;
        EXPECT_EQ(Scalar("SELECT Description || ' ' || Status FROM Schedule WHERE ID = " + id),
            "Edited 2");
        EXPECT_EQ(LaunchRows(m_daily.m_nID), std::vector<std::string>{});
    }

    // The database cannot be opened: not saved, with the engine's reason.
    std::filesystem::remove(m_dbPath);
    CDBScheduleObj row = *Row("daily");
    EXPECT_EQ(m_doc.EditProperties(row, nullptr), CScheduleDoc::kEditNotSaved);
    EXPECT_EQ(m_doc.GetEditError(),
        "Application cannot start due the following reason:\nUnable to open database");
}
