#pragma once
// Korvath's world for a test: a temporary home with the user's folders and the database file made
// from the schema, real job files over real folders, the schedule document with its engine, and
// an executer whose tick a test may shorten.

#include "database/setup/DatabaseSetup.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObjSet.h"
#include "model/app/AppSettings.h"
#include "scheduler/ScheduleDoc.h"
#include "scheduler/ScheduleExecuter.h"
#include "tests/engine/db/EngineFixture.h"
#include "tests/engine/db/JobFiles.h"
#include "tests/engine/local/FileFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvath_test {

namespace fs = std::filesystem;

// Waits until the condition holds, at most the given time; the condition's last answer.
inline bool WaitUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class KorvathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PinTimeZone(kDaylightSavingZone);
        std::string error;
        ASSERT_TRUE(PrepareUserData(error)) << error;
        m_dbPath = CAppSettings::GetDatabaseFile();
        m_src = m_dir.Path() / "reports";
        WriteTextFile(m_src / "a.txt", "alpha\n");
        WriteTextFile(m_src / "sub" / "b.bin", Bytes(70000, 3));
        m_usb = m_dir.Path() / "usb";
        m_spare = m_dir.Path() / "spare";
        fs::create_directories(m_usb);
        fs::create_directories(m_spare);
    }

    void TearDown() override
    {
        if (m_executer) {
            m_executer->Stop();
            m_executer->Join();
        }
    }

    // The document's engine under an executer with the given tick, started.
    CScheduleExecuter& StartExecuter(std::chrono::milliseconds tick)
    {
        m_executer = std::make_unique<CScheduleExecuter>(&m_doc.GetEngine());
        m_executer->SetTickLength(tick);
        m_executer->Start();
        return *m_executer;
    }

    // A job over the test's folders written where the schedule command writes job files, and its
    // schedule stored; the stored row comes back.
    CDBScheduleObj ScheduleJob(const std::string& name, int repeat, time_t start,
        const fs::path& source = {}, const fs::path& usb = {})
    {
        BackupJob job(Folder(source.empty() ? m_src : source), Folder(usb.empty() ? m_usb : usb),
            Folder(m_spare));
        const std::string file = JobFile(name);
        CDBScheduleObj row = MakeSchedule(name, repeat, start);
        row.m_strTargetFile = file;
        row.m_strTargetGUID = job.source->GetGuid();
        row.m_strDescription = "Backs up " + name;
        job.source->SetSchedule(row);
        job.Save(file);
        CSQLiteDatabase db(m_dbPath);
        CDBScheduleObjSet set(&db);
        const CDBScheduleObj* added = set.Add(row);
        EXPECT_NE(added, nullptr) << set.GetErrorText();
        return added ? *added : CDBScheduleObj();
    }

    std::string JobFile(const std::string& name) const
    {
        return (fs::path(CAppSettings::GetDatabaseFolder()) / (name + ".job")).string();
    }

    static std::string Folder(const fs::path& path) { return path.string() + "/"; }

    // "Status StatusDescription Note" of the schedule's launch orders, oldest first; read on a
    // connection of the test's own, closed again at once.
    std::vector<std::string> LaunchRows(int scheduleID) const
    {
        return Raw().Query("SELECT Status || ' ' || StatusDescription || ' ' || "
                         "ifnull(Note, '') FROM LaunchOrder WHERE ID_Schedule = " +
                         std::to_string(scheduleID) + " ORDER BY ID");
    }

    std::string Scalar(const std::string& sql) const { return Raw().Scalar(sql); }

    // A connection of the test's own that waits for the executer's writes instead of failing.
    RawConnection Raw() const
    {
        RawConnection raw(m_dbPath);
        EXPECT_EQ(raw.Exec("PRAGMA busy_timeout = 20000"), "");
        return raw;
    }

    // The launch orders of the schedule that are no longer pending or running.
    bool HasFinishedLaunch(int scheduleID) const
    {
        return Scalar("SELECT COUNT(*) FROM LaunchOrder WHERE Status IN (3, 4) AND ID_Schedule = " +
                      std::to_string(scheduleID)) != "0";
    }

    TempHome m_home;
    TempDir m_dir;
    std::string m_dbPath;
    fs::path m_src;
    fs::path m_usb;
    fs::path m_spare;
    // The clock lives longer than the document and the executer that read it.
    PinnedClock m_clock{Local(2025, 7, 9, 12, 0, 0)};
    CScheduleDoc m_doc;
    std::unique_ptr<CScheduleExecuter> m_executer;
};

} // namespace korvath_test
