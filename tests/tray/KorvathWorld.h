#pragma once
// Korvath's surroundings for a window test: a temporary home with the user's folders and the
// database file from the schema, real folders with files, job files written by the model layer
// and their schedules stored, and a tray host that records what the dialog asks of it.

#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObjSet.h"
#include "model/bus/Listener.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "model/app/AppSettings.h"
#include "platform/system/Clock.h"
#include "support/DatabaseFixture.h"
#include "support/TempHome.h"
#include "tests/engine/db/JobFiles.h"
#include "tray/TrayHost.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace korvath_test {

namespace fs = std::filesystem;

class RecordingTrayHost : public ITrayHost {
public:
    void SetTrayIcon(int icon) override { icons.push_back(icon); }
    void SetTrayTip(const std::string& tip) override { tips.push_back(tip); }
    bool IsTrayAvailable() const override { return available; }

    std::vector<int> icons;
    std::vector<std::string> tips;
    bool available = true;
};

// On the executer's thread: every copied file takes a little longer, so that the program's end
// comes in the middle of the run however fast the machine copies; counts the files copied.
struct SlowCopies : CListener {
    SlowCopies() { CMsgBox::Instance().RegisterListener("SlowCopies", this); }
    ~SlowCopies() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        const auto* status = msg->GetId() == MSG_STATUS
                                 ? dynamic_cast<const CLogStatus*>(msg->GetPayload())
                                 : nullptr;
        if (status && status->GetStatusCode() == CLogStatus::kOk) {
            ++copied;
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    std::atomic<int> copied {0};
};

class KorvathWorld {
public:
    KorvathWorld()
    {
        std::string error;
        m_bReady = PrepareUserData(error);
        m_dbPath = CAppSettings::GetDatabaseFile();
        m_src = m_dir.Path() / "reports";
        WriteTextFile(m_src / "a.txt", "alpha\n");
        WriteTextFile(m_src / "sub" / "b.bin", std::string(70000, 'b'));
        m_usb = m_dir.Path() / "usb";
        m_spare = m_dir.Path() / "spare";
        fs::create_directories(m_usb);
        fs::create_directories(m_spare);
    }

    bool IsReady() const { return m_bReady; }

    // A job over the world's folders, its job file, and its stored schedule (with its ID).
    CDBScheduleObj ScheduleJob(const std::string& name, int repeat, time_t start,
        const std::string& description = "")
    {
        BackupJob job(m_src.string() + "/", m_usb.string() + "/", m_spare.string() + "/");
        const std::string file =
            (fs::path(CAppSettings::GetDatabaseFolder()) / (name + ".job")).string();
        CDBScheduleObj row;
        row.m_strName = name;
        row.m_nRepeat = repeat;
        row.m_tStartDateTime = start;
        row.m_nTimer = 90;
        row.m_nEnabled = 1;
        row.m_strDescription = description.empty() ? "Backs up " + name : description;
        row.m_strTargetFile = file;
        row.m_strTargetGUID = job.source->GetGuid();
        job.source->SetSchedule(row);
        std::string error;
        job.root->SaveToFile(file, &error);
        CSQLiteDatabase db(m_dbPath);
        CDBScheduleObjSet set(&db);
        const CDBScheduleObj* added = set.Add(row);
        return added ? *added : CDBScheduleObj();
    }

    // A launch order of the schedule as a finished or pending run leaves it.
    void AddLaunch(int scheduleID, const std::string& scheduled, const std::string& performed,
        int status, const std::string& statusText)
    {
        Raw().Exec("INSERT INTO LaunchOrder (ID_Schedule, DateScheduled, DatePerformed, Status, "
                   "StatusDescription, Note) VALUES (" + std::to_string(scheduleID) + ", '" +
                   scheduled + "', " + (performed.empty() ? "NULL" : "'" + performed + "'") +
                   ", " + std::to_string(status) + ", '" + statusText + "', '')");
    }

    // Files enough for a copy that takes a while: below the source's folder "many".
    void AddManyFiles(int count, size_t size) const
    {
        for (int i = 0; i < count; ++i)
            WriteTextFile(m_src / "many" / ("f" + std::to_string(i) + ".txt"),
                std::string(size, static_cast<char>('a' + i % 26)));
    }

    // What is wrong after a run of the schedule was cut short by the program's end: its launch
    // order must have ended Processed or FAIL, or wait again (Pending) with a log row that says the
    // program's end cut it off, and every transfer order Processed, FAIL or still Pending,
    // in a whole database; no file in the destination may differ from its source (a half copy or a
    // temporary file left behind) and every file the log reports copied must be there whole.
    // The faults one to a line, empty when there are none; filesCopied counts the files reported
    // copied.
    std::string CutRunFaults(int scheduleID, int& filesCopied) const
    {
        std::string faults;
        const std::string launch = Scalar(
            "SELECT StatusDescription FROM LaunchOrder WHERE ID_Schedule = " +
            std::to_string(scheduleID));
        if (launch != "Processed" && launch != "FAIL" && launch != "Pending")
            faults += "launch order ended " + launch + "\n";
        if (launch == "Pending" &&
            Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE '%Interrupted%'") == "0")
            faults += "launch order waits again without a log row that says why\n";
        const std::string open =
            Scalar("SELECT COUNT(*) FROM TransOrder WHERE Status NOT IN (1, 3, 4)");
        if (open != "0")
            faults += open + " transfer orders neither finished nor pending\n";
        if (Scalar("PRAGMA integrity_check") != "ok")
            faults += "the database is damaged\n";

        const fs::path copies = m_usb / m_src.filename();
        for (const auto& entry : fs::recursive_directory_iterator(m_usb)) {
            if (!entry.is_regular_file())
                continue;
            const fs::path source = m_src / entry.path().lexically_relative(copies);
            if (!fs::is_regular_file(source) || ReadTextFile(entry.path()) != ReadTextFile(source))
                faults += "not a whole copy: " + entry.path().string() + "\n";
        }
        filesCopied = 0;
        const std::string prefix = m_src.string() + "/";
        for (const std::string& copied : Raw().Query("SELECT FromURL FROM LogStatus WHERE Status = 1")) {
            if (copied.rfind(prefix, 0) != 0)
                continue;
            ++filesCopied;
            const fs::path copy = copies / copied.substr(prefix.size());
            if (!fs::is_regular_file(copy) || ReadTextFile(copy) != ReadTextFile(copied))
                faults += "reported copied but not there whole: " + copied + "\n";
        }
        return faults;
    }

    RawConnection Raw() const
    {
        RawConnection raw(m_dbPath);
        raw.Exec("PRAGMA busy_timeout = 20000");
        return raw;
    }
    std::string Scalar(const std::string& sql) const { return Raw().Scalar(sql); }

    const std::string& DatabasePath() const { return m_dbPath; }
    const fs::path& Source() const { return m_src; }
    const fs::path& Usb() const { return m_usb; }

private:
    TempHome m_home;
    TempDir m_dir;
    bool m_bReady = false;
    std::string m_dbPath;
    fs::path m_src;
    fs::path m_usb;
    fs::path m_spare;
};

} // namespace korvath_test
