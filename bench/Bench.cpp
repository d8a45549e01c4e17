// The engine's transfers side by side with the tools a user would pick instead, on the same data in
// the same run. Each scenario alternates our run and the peer's for several rounds and keeps the
// medians; only their ratio means anything on a shared machine. Our side runs in a forked child (or
// its own program) so that the peak resident size and processor time wait4 reports belong to that
// scenario alone; the processor time of both sides stands beside the wall-clock time, and the
// loaded rows run both sides beside busy loops, as on a desktop in use. A row whose either side
// failed, or left output that is missing or wrong, is refused with the reason instead of a ratio.
//
//   parvelle-bench [--quick] [--big] [--rounds N] [--dir FOLDER] [--only TEXT]...

#include "BenchFtpServer.h"
#include "BenchJob.h"
#include "BenchProcess.h"

#include "database/setup/DatabaseSetup.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteQuery.h"
#include "database/sqlite/SqlText.h"
#include "database/tables/DBLaunchOrderSet.h"
#include "database/tables/DBScheduleObjSet.h"
#include "engine/db/VrexEngine.h"
#include "engine/job/TansPoint.h"
#include "engine/job/Tansform.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "model/app/AppSettings.h"
#include "platform/system/Clock.h"
#include "platform/system/FileSizeLimit.h"
#include "scheduler/ScheduleExecuter.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

void WriteBytes(const fs::path& path, const void* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    if (::close(fd) != 0 || !written)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const fs::path& path, size_t bytes, std::mt19937_64& random)
{
    std::vector<unsigned char> data(std::min<size_t>(bytes, 1 << 20));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    size_t left = bytes;
    while (left > 0) {
        const size_t chunk = std::min(left, data.size());
        for (size_t i = 0; i < chunk; i += 8) {
            const uint64_t word = random();
            std::memcpy(data.data() + i, &word, std::min<size_t>(8, chunk - i));
        }
        const ssize_t written = ::write(fd, data.data(), chunk);
        if (written != static_cast<ssize_t>(chunk)) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
        left -= chunk;
    }
    if (::close(fd) != 0)
        throw std::runtime_error("cannot close " + path.string());
}

// The relative path of file i of a tree that MakeTree made.
fs::path TreeFile(int i, int folders)
{
    return fs::path("f" + std::to_string(i % folders)) / ("file" + std::to_string(i) + ".dat");
}

// files spread evenly over folders f0..f<folders-1> under root; made once, shared by the rows.
void MakeTree(const fs::path& root, int files, int folders, size_t bytes)
{
    if (fs::exists(root))
        return;
    const fs::path part = root.string() + ".part";
    fs::remove_all(part);
    std::mt19937_64 random(static_cast<uint64_t>(files) * 31 + bytes);
    for (int f = 0; f < folders; ++f)
        fs::create_directories(part / ("f" + std::to_string(f)));
    for (int i = 0; i < files; ++i)
        WriteFile(part / TreeFile(i, folders), bytes, random);
    fs::rename(part, root);
}

// A chain of depth folders, one inside the other, the files spread evenly over them.
void MakeChain(const fs::path& root, int files, int depth, size_t bytes)
{
    std::mt19937_64 random(static_cast<uint64_t>(files) * 37 + bytes);
    std::vector<fs::path> levels;
    fs::path level = root;
    for (int d = 0; d < depth; ++d) {
        level /= "d" + std::to_string(d);
        levels.push_back(level);
    }
    fs::create_directories(level);
    for (int i = 0; i < files; ++i)
        WriteFile(levels[static_cast<size_t>(i % depth)] / ("file" + std::to_string(i) + ".dat"), bytes, random);
}

// Files of about the given size over ten folders, every other one text (words drawn from a small
// vocabulary, as compressible as prose) and the rest random bytes; made once, shared by the rows.
void MakeMixedTree(const fs::path& root, int files, size_t bytes)
{
    if (fs::exists(root))
        return;
    static const char* const kWords[] = {"backup", "the", "file", "of", "a", "folder", "is", "copied", "to",
        "archive", "and", "every", "night", "server", "share", "with", "password", "log", "job", "run"};
    std::mt19937_64 random(static_cast<uint64_t>(files) * 17 + bytes);
    for (int f = 0; f < 10; ++f)
        fs::create_directories(root / ("d" + std::to_string(f)));
    for (int i = 0; i < files; ++i) {
        const fs::path path = root / ("d" + std::to_string(i % 10));
        if (i % 2) {
            WriteFile(path / ("data" + std::to_string(i) + ".bin"), bytes, random);
            continue;
        }
        std::string text;
        text.reserve(bytes + 16);
        while (text.size() < bytes) {
            text += kWords[random() % (sizeof kWords / sizeof kWords[0])];
            text += random() % 12 ? ' ' : '\n';
        }
        text.resize(bytes);
        WriteBytes(path / ("text" + std::to_string(i) + ".txt"), text.data(), text.size());
    }
}

// The small FTP file set: count files of 4 KiB named f0000.. in one folder.
void MakeNumbered(const fs::path& folder, int count, uint64_t seed)
{
    if (fs::exists(folder))
        return;
    fs::create_directories(folder);
    std::mt19937_64 random(seed);
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "f%04d", i);
        WriteFile(folder / name, 4096, random);
    }
}

// Gives the files new contents of the same size and a newer last-write time, whole seconds apart
// from any earlier one, so that a size-and-time check sees the change as surely as a byte compare.
void ChangeFiles(const fs::path& root, const std::vector<fs::path>& files)
{
    static uint64_t seed = 1;
    static time_t stamp = std::time(nullptr);
    stamp += 2;
    std::mt19937_64 random(++seed);
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    for (const fs::path& file : files) {
        const fs::path path = root / file;
        WriteFile(path, fs::file_size(path), random);
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
            throw std::runtime_error("cannot set the time of " + path.string());
    }
}

std::string ReadAll(const fs::path& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("missing " + path.string());
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return text;
}

// Reads every file under the path once, so both sides start from the same page cache.
void Warm(const fs::path& path)
{
    std::vector<char> buffer(1 << 20);
    const auto read = [&](const fs::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    };
    if (fs::is_regular_file(path)) {
        read(path);
        return;
    }
    if (!fs::exists(path))
        return;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file())
            read(entry.path());
}

// The number of regular files under the path and their total size.
std::pair<long, uintmax_t> Count(const fs::path& path)
{
    if (fs::is_regular_file(path))
        return {1, fs::file_size(path)};
    long files = 0;
    uintmax_t bytes = 0;
    if (!fs::exists(path))
        return {0, 0};
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (entry.is_regular_file()) {
            ++files;
            bytes += entry.file_size();
        }
    return {files, bytes};
}

// The copy of the source holds as many files and bytes as the source, and the named files (relative
// to the source) with the source's bytes. A folder copied by a job lands under its own name in the
// destination, a folder copied by an operation of its own straight in it: either is found.
void CheckCopy(const fs::path& source, const fs::path& copy, const std::vector<fs::path>& compare = {})
{
    const auto [files, bytes] = Count(copy);
    const auto [want, wantBytes] = Count(source);
    if (files != want || bytes != wantBytes)
        throw std::runtime_error("the copy holds " + std::to_string(files) + " files of " + std::to_string(bytes)
            + " bytes, not " + std::to_string(want) + " of " + std::to_string(wantBytes));
    if (compare.empty())
        return;
    const fs::path top = fs::exists(copy / compare.front()) ? copy : copy / source.filename();
    for (const fs::path& file : compare)
        if (ReadAll(top / file) != ReadAll(source / file))
            throw std::runtime_error("the copy of " + file.string() + " differs from the source");
}

// The archive is whole (unzip -t) and holds one entry for each file of the source; its size.
uintmax_t CheckArchive(const fs::path& archive, const fs::path& source, const std::string& password)
{
    std::vector<std::string> test{"unzip", "-tq"};
    if (!password.empty())
        test.insert(test.end(), {"-P", password});
    test.push_back(archive.string());
    Capture(test, true);
    const std::string names = Capture({"unzip", "-Z1", archive.string()});
    long entries = 0;
    for (size_t at = 0; at < names.size(); ++at)
        if (names[at] == '\n' && at > 0 && names[at - 1] != '/')
            ++entries;
    if (entries != Count(source).first)
        throw std::runtime_error(archive.string() + " holds " + std::to_string(entries) + " files");
    return fs::file_size(archive);
}

CTansPoint Point(int kind, const std::string& path)
{
    CTansPoint point;
    point.SetType(kind);
    point.SetPath(path);
    return point;
}

// A manual run of the operations, as Parvelle's Run makes it, timed; a run that reported errors
// is no measurement.
Measured TimeManualRun(const CZemItems& items)
{
    const Measured measured = TimeIt([&] {
        CMover mover(items);
        mover.RunItems();
    });
    if (RunState::ErrorCount != 0)
        throw std::runtime_error("the run reported " + std::to_string(RunState::ErrorCount) + " errors");
    return measured;
}

// A manual run of one operation, as a job's run would make it, in a child.
Measured RunOperation(const CTansPoint& from, const CTansPoint& to, const std::function<void(CTansform&)>& adjust)
{
    return InChild([&] {
        CTansform transform;
        transform.SetDefaults();
        if (adjust)
            adjust(transform);
        CZemItems items;
        items.AddTail(new CZemItem(from, transform, to));
        return TimeManualRun(items);
    });
}

// The job's manual run, in a child with a home of its own: its operations run as Parvelle's Run
// runs them, without the windows.
Measured RunJobManually(const BenchJob& job, const fs::path& home)
{
    return InChild([&] {
        UseHome(home);
        std::string error;
        const std::string file = (home / "Bench.dat").string();
        const std::string guid = WriteBenchJob(job, file, nullptr, error);
        if (guid.empty())
            throw std::runtime_error("cannot write the job: " + error);
        CVrexEngine engine;
        if (!engine.LoadJobNode(file, guid))
            throw std::runtime_error("the job file has no source");
        // As before the scheduled run: the preparation's writes are on the disk.
        ::sync();
        return TimeManualRun(engine.GetOperations());
    });
}

// The launches, transfer orders and log rows of earlier runs that a scheduled row's database holds
// before its run: a daily schedule's history, each earlier run as large as this one.
struct RunHistory {
    fs::path database; // a database file holding them, copied into each round's home
    int launches = 0;
    long rows = 0;
};

// A database file made from the schema in a home of its own, holding the history of a daily
// schedule (ID 1, stored by the round): launches on the days before today, each with a transfer
// order and rows / launches log rows as a run of the source (a tree that MakeTree made over that
// many folders) leaves them.
RunHistory MakeRunHistory(const fs::path& folder, const std::string& source, int launches, long rows, int folders)
{
    RunHistory history;
    history.database = folder / "history.db";
    history.launches = launches;
    history.rows = rows;
    if (fs::exists(history.database))
        return history;
    fs::create_directories(folder);
    const std::string made = (folder / "history.db.part").string();
    fs::remove(made);
    std::string error;
    if (!CreateDatabaseFile(made, error))
        throw std::runtime_error("cannot make the history's database: " + error);
    CSQLiteDatabase db(made);
    CSQLiteQuery query(&db);
    const long perLaunch = rows / launches;
    const auto run = [&query](const std::string& sql) {
        if (!query.Execute(sql))
            throw std::runtime_error("cannot write the history: " + query.GetErrorText());
    };
    run("BEGIN");
    for (int launch = 1; launch <= launches; ++launch) {
        const std::string day = SqlQuote(FormatSqlTime(quillon::Now() - (launches - launch + 1) * 86400L));
        run(" INSERT INTO LaunchOrder ( ID_Schedule,DateScheduled,DatePerformed,Status,StatusDescription,Note  ) "
            " VALUES ( 1 , " + day + " , " + day + " , 3 , 'Processed' , '' )");
        run(" INSERT INTO TransOrder ( ID_Schedule,ID_LaunchOrder,FromType,FromName,FromURL,ToType,ToName,ToURL,"
            "DateScheduled,DatePerformed,Status,StatusDescription ) VALUES ( 1 , " + std::to_string(launch)
            + " , 1 , 'Data' , " + SqlQuote(source) + " , 1 , 'Copy' , '' , " + day + " , " + day
            + " , 3 , 'Processed' )");
        run("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < "
            + std::to_string(perLaunch) + ") INSERT INTO LogStatus ( ID_TransOrder,Date,Phase,Service,Action,"
            "ActionDescription,FromURL,ToURL,Status,StatusDescription,Note  ) SELECT " + std::to_string(launch)
            + " , " + day + " , 0 , '' , 1 , 'Copy' , " + SqlQuote(source)
            + " || 'f' || (i % " + std::to_string(folders) + ") || '/file' || i || '.dat' , '' , 1 , 'OK' , '' FROM n");
    }
    run("COMMIT");
    db.Close();
    fs::rename(made, history.database);
    return history;
}

// The job as Korvath runs it, in a child with a home of its own: the database file made from the
// schema (or a copy of the history's, a daily schedule with its earlier runs), the job file and
// its schedule stored as the schedule command stores them, and the executer's schedule check timed:
// it plans the due launch order and runs it. The row is refused unless that launch ends Processed
// with a log row for every file it put.
Measured RunJobScheduledAfter(const BenchJob& job, const fs::path& home, const RunHistory* history)
{
    return InChild([&] {
        UseHome(home);
        std::string error;
        if (!PrepareUserData(error))
            throw std::runtime_error(error);
        if (history)
            fs::copy_file(history->database, CAppSettings::GetDatabaseFile(), fs::copy_options::overwrite_existing);
        CDBScheduleObj row;
        row.m_strName = "Bench";
        row.m_strDescription = "Bench.Backup";
        row.m_nEnabled = 1;
        if (history) {
            // Every day at midnight: today's launch is due, the earlier days' ran.
            const struct tm today = quillon::LocalTime(quillon::Now());
            row.m_nRepeat = CDBScheduleObj::RepeatDaily;
            row.m_tStartDateTime =
                quillon::MakeLocalTime(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 0, 0, 0);
        } else {
            row.m_nRepeat = CDBScheduleObj::RepeatOnce;
            row.m_tStartDateTime = quillon::Now();
        }
        row.m_strTargetFile = CAppSettings::GetDatabaseFolder() + "Bench.job";
        row.m_strTargetGUID = WriteBenchJob(job, row.m_strTargetFile, &row, error);
        if (row.m_strTargetGUID.empty())
            throw std::runtime_error("cannot write the job: " + error);
        int scheduleID = 0;
        {
            CSQLiteDatabase db(CAppSettings::GetDatabaseFile());
            CDBScheduleObjSet set(&db);
            const CDBScheduleObj* added = set.Add(row);
            if (!added)
                throw std::runtime_error("cannot store the schedule: " + set.GetErrorText());
            scheduleID = added->m_nID;
        }
        if (history && scheduleID != 1)
            throw std::runtime_error("the schedule is not the history's");
        // What the preparation wrote (the database file, a copy of the history's among them) is on
        // the disk before the run, as a user's database is: the run's first commit must not flush it.
        ::sync();
        CVrexEngine engine;
        CScheduleExecuter executer(&engine);
        const Measured measured = TimeIt([&] { executer.CheckSchedules(); });

        CSQLiteDatabase db(CAppSettings::GetDatabaseFile());
        CDBLaunchOrderSet launches(&db);
        if (!launches.Load("ID_Schedule = " + std::to_string(scheduleID) + " ORDER BY ID"))
            throw std::runtime_error("cannot read the launch orders: " + launches.GetErrorText());
        std::string statuses;
        for (const CDBObj* launch : launches) {
            const auto* order = static_cast<const CDBLaunchOrder*>(launch);
            if (order->m_nStatus != CDBLaunchOrder::StatusProcessed)
                statuses += (statuses.empty() ? "" : ", ") + order->m_strStatusDescription;
        }
        const size_t earlier = history ? static_cast<size_t>(history->launches) : 0;
        if (launches.GetCount() != earlier + 1 || !statuses.empty())
            throw std::runtime_error(std::to_string(launches.GetCount()) + " launch orders, not processed: " + statuses
                + " " + engine.GetError());
        // Every file the run put has its row.
        const auto* newest = static_cast<const CDBLaunchOrder*>(launches.GetTail());
        CSQLiteQuery count(&db);
        if (!count.Execute("SELECT COUNT(*) FROM LogStatus WHERE Status = 1 AND ID_TransOrder IN ( SELECT ID FROM "
                           "TransOrder WHERE ID_LaunchOrder = " + std::to_string(newest->m_nID) + " )"))
            throw std::runtime_error("cannot count the log rows: " + count.GetErrorText());
        const long rows = std::atol(count.PopValue().c_str());
        const long files = Count(job.source).first;
        if (rows != files)
            throw std::runtime_error("the log holds " + std::to_string(rows) + " rows of files put, not "
                + std::to_string(files));
        return measured;
    });
}

Measured RunJobScheduled(const BenchJob& job, const fs::path& home)
{
    return RunJobScheduledAfter(job, home, nullptr);
}

// A window program next to this one: parvelle-bench-window or korvath-bench-window.
std::string WindowProgram(const std::string& name)
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("cannot find the bench program");
    return (fs::path(std::string(self, static_cast<size_t>(length))).parent_path() / name).string();
}

// The job run from a program's window on the offscreen platform, in its own process and home:
// Parvelle's Run, or Korvath's "Run Job Now" (korvath-bench-window, local destinations only).
Measured RunJobInProgramWindow(const std::string& program, const BenchJob& job, const fs::path& home)
{
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> environment = HomeVariables(home);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    if (job.ftpPort)
        environment.push_back("PARVELLE_BENCH_FTP_PASSWORD=" + job.ftpPassword);
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(),
            [&name](const std::string& mine) { return mine.compare(0, name.size(), name) == 0; });
        if (!replaced && name != "XDG_DOCUMENTS_DIR=" && name != "DISPLAY=" && name != "WAYLAND_DISPLAY=")
            environment.push_back(text);
    }
    std::vector<std::string> command = {WindowProgram(program), job.source, job.destination};
    if (job.ftpPort)
        command.insert(command.end(), {std::to_string(job.ftpPort), job.ftpUser});
    Measured process;
    const std::string output = Capture(command, true, environment, &process);
    // Qt may write warnings before it; the figures are the last line.
    std::string last = output.substr(0, output.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
    // The program's start and end are taken off its whole processor time, as for a child's.
    Measured measured;
    double untimedCpu = 0;
    if (std::sscanf(last.c_str(), "%lf %lf %ld", &measured.seconds, &untimedCpu, &measured.baseKiB) != 3)
        throw std::runtime_error("no measurement: " + last);
    measured.cpuSeconds = std::max(0.0, process.cpuSeconds - untimedCpu);
    measured.peakKiB = process.peakKiB;
    return measured;
}

Measured RunJobInWindow(const BenchJob& job, const fs::path& home)
{
    return RunJobInProgramWindow("parvelle-bench-window", job, home);
}

Measured RunJobInKorvathWindow(const BenchJob& job, const fs::path& home)
{
    return RunJobInProgramWindow("korvath-bench-window", job, home);
}

// One row of the table: our side and a peer on the same data, or our side against a figure of an
// earlier row (its reference, already scaled).
struct Scenario {
    std::string name;
    std::string peerName;
    double goal = 0;                           // 0: shown for comparison only
    double cpuGoal = 0;                        // of the processor-time ratio; 0: none
    int busyLoops = 0;                         // spinning beside both sides for the whole row
    std::function<void()> make;                // makes the source (once for rows that share it)
    fs::path source;                           // what is warmed before each round
    fs::path target;                           // emptied before each round, unless keepTarget
    std::vector<std::string> madeFolders{"ours"}; // made in the target before each round
    bool keepTarget = false;                   // a re-run: each side's copy of the previous round stays
    std::function<void()> beforeEach;          // run before each side's round, after the target is ready
    std::function<Measured()> ours;
    std::function<void()> checkOurs;           // by default the copy in target/ours
    std::function<Measured()> peer;            // none: compared with reference instead
    std::function<void()> checkPeer;           // by default the copy at peerOut
    fs::path peerOut;
    std::function<std::pair<double, double>()> reference; // wall-clock and processor seconds
    int rounds = 0;                            // 0: the bench's number
    long filesForMemory = 0;                   // non-zero: also a row of peak memory per file
    // ZIP rows: the sizes of our archive and the peer's, and a row of their ratio.
    std::shared_ptr<std::pair<uintmax_t, uintmax_t>> sizes;
    // With a reference: the peer is run too, and a row shows its own growth against the first
    // row's peer, so that what the file system adds is seen apart from what we add.
    std::string peerGrowthName;
    double peerGrowthScale = 0;

    std::string refused;
    double ourMedian = 0, ourCpuMedian = 0, peerMedian = 0, peerCpuMedian = 0;
    long peakKiB = 0, baseKiB = 0;
};

// The busy loops of the loaded rows: the cores of the machine the goals were set on.
constexpr int kBusyLoops = 8;

// The 1, 5 and 15 minute load averages.
std::string LoadAverage()
{
    double load[3] = {};
    if (::getloadavg(load, 3) != 3)
        return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

std::string Thousands(long n)
{
    std::string text = std::to_string(n);
    for (int at = static_cast<int>(text.size()) - 3; at > 0; at -= 3)
        text.insert(static_cast<size_t>(at), ",");
    return text;
}

std::vector<std::string> Rsync(const fs::path& source, const fs::path& copy)
{
    return {"rsync", "-a", source.string() + "/", copy.string() + "/"};
}

// A folder-to-folder operation of files spread over 100 folders against cp -r.
Scenario CopyScenario(const std::string& name, double goal, const fs::path& source, const fs::path& target,
    std::function<void()> make)
{
    Scenario s;
    s.name = name;
    s.goal = goal;
    s.source = source;
    s.target = target;
    s.make = std::move(make);
    const CTansPoint from = Point(CTansPoint::kFolder, source.string() + "/");
    const CTansPoint to = Point(CTansPoint::kFolder, (target / "ours").string() + "/");
    s.ours = [from, to] { return RunOperation(from, to, nullptr); };
    s.peerOut = target / "peer";
    s.peer = [command = std::vector<std::string>{"cp", "-r", source.string(), s.peerOut.string()}] {
        return RunCommand(command);
    };
    s.peerName = "cp -r";
    return s;
}

// The re-run of a backup that a first run made: nothing changed, or 1 % of the files given new
// contents before each side's run; against rsync -a keeping its own copy the same way.
Scenario RerunScenario(const std::string& what, bool changed, const fs::path& source, const fs::path& target,
    std::function<void()> make, int files, int folders)
{
    Scenario s = CopyScenario("re-run of " + what + ", " + (changed ? "1 % of the files changed" : "nothing changed"),
        1.0, source, target, std::move(make));
    s.keepTarget = true;
    s.madeFolders = {"ours", "peer"};
    // We read both sides' bytes of every file where rsync reads none.
    s.cpuGoal = changed ? 0 : 3.0;
    std::vector<fs::path> touched;
    if (changed)
        for (int i = 0; i < files; i += 100)
            touched.push_back(TreeFile(i, folders));
    if (changed)
        s.beforeEach = [source, touched] { ChangeFiles(source, touched); };
    s.checkOurs = [source, target, touched] { CheckCopy(source, target / "ours", touched); };
    s.checkPeer = [source, target, touched] { CheckCopy(source, target / "peer", touched); };
    s.peer = [command = Rsync(source, target / "peer")] { return RunCommand(command); };
    s.peerName = "rsync -a";
    return s;
}

// Our archive of the folder against zip's on the same data; a second row compares their sizes.
Scenario ZipScenario(const std::string& what, double goal, const std::string& secret, const fs::path& source,
    const fs::path& target, std::function<void()> make)
{
    Scenario s;
    s.name = what + " into a ZIP at level 1" + (secret.empty() ? "" : ", with a password");
    s.goal = goal;
    s.source = source;
    s.target = target;
    s.make = std::move(make);
    const fs::path archive = target / "ours.zip";
    const fs::path peerArchive = target / "peer.zip";
    const CTansPoint from = Point(CTansPoint::kFolder, source.string() + "/");
    const CTansPoint to = Point(CTansPoint::kFolder, archive.string());
    s.ours = [from, to, secret] {
        return RunOperation(from, to, [secret](CTansform& transform) {
            transform.SetBits(CTansform::kCompress);
            transform.ClearBits(CTansform::kSimpleCopy);
            if (!secret.empty()) {
                transform.SetBits(CTansform::kPasswordProtected);
                transform.SetZipPassword(secret);
            }
        });
    };
    s.sizes = std::make_shared<std::pair<uintmax_t, uintmax_t>>();
    s.checkOurs = [archive, source, secret, sizes = s.sizes] { sizes->first = CheckArchive(archive, source, secret); };
    s.checkPeer = [peerArchive, source, secret, sizes = s.sizes] {
        sizes->second = CheckArchive(peerArchive, source, secret);
    };
    std::vector<std::string> command = {"zip", "-1", "-r", "-q"};
    if (!secret.empty())
        command.insert(command.end(), {"-P", secret});
    command.insert(command.end(), {peerArchive.string(), source.string()});
    s.peer = [command] { return RunCommand(command); };
    s.peerName = secret.empty() ? "zip -1 -r -q" : "zip -1 -r -q -P";
    return s;
}

// The job of a local folder to a local folder.
BenchJob FolderJob(const fs::path& source, const fs::path& destination)
{
    BenchJob job;
    job.source = source.string() + "/";
    job.destination = destination.string() + "/";
    return job;
}

// A job over the folder to a destination below target: ours run one way, the peer the manual run.
Scenario JobScenario(const std::string& name, double goal, const fs::path& source, const fs::path& target,
    const BenchJob& oursJob, const BenchJob& manualJob, const fs::path& home,
    const std::function<Measured(const BenchJob&, const fs::path&)>& run)
{
    Scenario s;
    s.name = name;
    s.goal = goal;
    s.source = source;
    s.target = target;
    s.make = [] {};
    s.madeFolders = {"ours", "peer"};
    s.ours = [oursJob, home, run] { return run(oursJob, home); };
    s.peer = [manualJob, home] { return RunJobManually(manualJob, home); };
    s.peerOut = target / "peer";
    s.peerName = "manual run of the job";
    return s;
}

// The most a curl run of an FTP row may take; the longest takes about a second on a quiet machine,
// three on a busy one.
// curl drives the same libcurl as the engine and can stall the same way: the curl of Debian 12
// (7.88) at times waits a whole second after a passive-mode reply before it opens the data
// connection, and once it has, it does so on nearly every file after (minutes for a thousand
// files); the rows of many files run it in active mode, where it does not, but at times spins
// waiting for the server's connection and takes ten times as long. Such a run says nothing of the
// transfer: it is stopped and run once more, and only when every try stalls is the row refused.
constexpr double kCurlStallSeconds = 6;
constexpr int kCurlTries = 3;

Measured RunCurl(const std::vector<std::string>& command)
{
    for (int tried = 1;; ++tried) {
        try {
            return RunCommand(command, kCurlStallSeconds);
        } catch (const CommandStalled&) {
            if (tried == kCurlTries)
                throw;
        }
    }
}

// Files down from and up to the FTP server, against curl and the job's manual run.
void AddFtpScenarios(std::vector<Scenario>& scenarios, const BenchFtpServer& server, const fs::path& root,
    bool quick)
{
    const size_t bytes = quick ? (size_t(4) << 20) : (size_t(256) << 20);
    const std::string size = quick ? "one 4 MiB" : "one 256 MiB";
    const fs::path file = server.Root() / "pub" / "big.dat";
    Scenario down;
    down.name = size + " file, FTP download";
    down.goal = 1.3;
    down.source = file.parent_path();
    down.target = root / "ftp-down-out";
    down.make = [file, bytes] {
        if (fs::exists(file))
            return;
        fs::create_directories(file.parent_path());
        std::mt19937_64 random(11);
        WriteFile(file, bytes, random);
    };
    const CTansPoint downFrom = server.Site("/pub/");
    const CTansPoint downTo = Point(CTansPoint::kFolder, (down.target / "ours").string() + "/");
    down.ours = [downFrom, downTo] { return RunOperation(downFrom, downTo, nullptr); };
    down.peerOut = down.target / "peer.dat";
    down.peer = [command = server.Curl({"-o", down.peerOut.string()}, "pub/big.dat")] {
        return RunCurl(command);
    };
    down.peerName = "curl";
    scenarios.push_back(down);

    Scenario up;
    up.name = size + " file, FTP upload";
    up.goal = 1.3;
    up.source = file;
    up.target = server.Root() / "up-out";
    up.make = down.make; // the same file, made by whichever row runs first
    const CTansPoint upFrom = Point(CTansPoint::kFile, file.string());
    const CTansPoint upTo = server.Site("/up-out/ours/");
    up.ours = [upFrom, upTo] { return RunOperation(upFrom, upTo, nullptr); };
    up.peerOut = up.target / "peer.dat";
    up.peer = [command = server.Curl({"-T", file.string()}, "up-out/peer.dat")] {
        return RunCurl(command);
    };
    up.peerName = "curl";
    scenarios.push_back(up);

    // Many small files, where the round trips per file count; curl moves them over one connection,
    // naming each file by its full path as the engine does.
    const int count = quick ? 20 : 1000;
    const std::string many = Thousands(count) + " files of 4 KiB";
    const std::string range = quick ? "f[0000-0019]" : "f[0000-0999]";
    const fs::path remoteFiles = server.Root() / "many";
    const fs::path localFiles = root / "ftp-many-local";
    Scenario manyDown;
    manyDown.name = many + ", FTP download";
    manyDown.goal = 1.2;
    manyDown.source = remoteFiles;
    manyDown.target = root / "ftp-many-down";
    manyDown.make = [remoteFiles, count] { MakeNumbered(remoteFiles, count, 13); };
    const CTansPoint manyDownFrom = server.Site("/many/");
    const CTansPoint manyDownTo = Point(CTansPoint::kFolder, (manyDown.target / "ours").string() + "/");
    manyDown.ours = [manyDownFrom, manyDownTo] { return RunOperation(manyDownFrom, manyDownTo, nullptr); };
    manyDown.peerOut = manyDown.target / "peer";
    // Many files go in active mode (see kCurlStallSeconds): curl's passive-mode waits would make
    // the peer minutes slow. The one large file keeps curl's default.
    manyDown.peer = [command = server.Curl({"--ftp-port", "127.0.0.1", "--ftp-method", "nocwd", "--create-dirs", "-o",
                                               (manyDown.peerOut / "f#1").string()},
                         "many/" + range)] { return RunCurl(command); };
    manyDown.peerName = "curl";
    scenarios.push_back(manyDown);

    // Uploads of the local set; curl writes into the round's fresh folder (without CWD it makes none).
    const auto curlUp = [&server, localFiles, range](const std::string& folder) {
        return [command = server.Curl({"--ftp-port", "127.0.0.1", "--ftp-method", "nocwd", "--ftp-create-dirs", "-T",
                                          (localFiles / range).string()},
                    folder + "/")] { return RunCurl(command); };
    };
    Scenario manyUp;
    manyUp.name = many + ", FTP upload";
    manyUp.goal = 1.2;
    manyUp.source = localFiles;
    manyUp.target = server.Root() / "up-many";
    manyUp.make = [localFiles, count] { MakeNumbered(localFiles, count, 14); };
    const CTansPoint manyUpFrom = Point(CTansPoint::kFolder, localFiles.string() + "/");
    const CTansPoint manyUpTo = server.Site("/up-many/ours/");
    manyUp.ours = [manyUpFrom, manyUpTo] { return RunOperation(manyUpFrom, manyUpTo, nullptr); };
    // curl's files land beside our (emptied) folder.
    manyUp.checkPeer = [localFiles, target = manyUp.target] {
        CheckCopy(localFiles, target);
    };
    manyUp.peer = curlUp("up-many");
    manyUp.peerName = "curl";
    scenarios.push_back(manyUp);

    const auto ftpJob = [&server, localFiles](const std::string& remote) {
        BenchJob job;
        job.source = localFiles.string() + "/";
        job.destination = remote;
        job.ftpPort = server.Port();
        job.ftpUser = server.User();
        job.ftpPassword = server.Password();
        return job;
    };
    Scenario scheduled = JobScenario(many + ", uploaded by Korvath's scheduled run", 1.3, localFiles,
        server.Root() / "sched-up", ftpJob("/sched-up/ours/"), BenchJob(), root / "home", RunJobScheduled);
    scheduled.make = manyUp.make;
    scheduled.madeFolders = {"ours"};
    scheduled.peer = curlUp("sched-up");
    scheduled.peerOut.clear();
    scheduled.checkPeer = [localFiles, target = scheduled.target] { CheckCopy(localFiles, target); };
    scheduled.peerName = "curl, one connection";
    scenarios.push_back(scheduled);

    Scenario window = JobScenario(many + ", uploaded by Parvelle's Run in its window", 1.2, localFiles,
        server.Root() / "win-up", ftpJob("/win-up/ours/"), ftpJob("/win-up/peer/"), root / "home", RunJobInWindow);
    window.make = manyUp.make;
    scenarios.push_back(window);
}

struct Row {
    std::string scenario, peer;
    double ours = 0, theirs = 0, goal = 0, cpuGoal = 0;
    double oursCpu = 0, theirsCpu = 0;
    std::string refused;
    bool informative = false; // the peer's own growth
    long peakKiB = 0;
    std::string unit;         // a row of a figure other than time: its text and no times
    double figure = 0;
};

std::string GoalText(double goal, const std::string& unit = std::string())
{
    if (goal <= 0)
        return "(none)";
    char text[64];
    std::snprintf(text, sizeof text, unit.empty() ? "<= %.1f%s" : "<= %.2f%s", goal, unit.c_str());
    return text;
}

// The columns: scenario | peer | ours (s) | peer (s) | ratio | CPU ratio | goal | CPU goal |
// ours CPU (s) | peer CPU (s) | our peak RSS.
void PrintRow(const Row& row)
{
    char rss[32] = "";
    if (row.peakKiB)
        std::snprintf(rss, sizeof rss, "%.1f MiB", row.peakKiB / 1024.0);
    if (!row.refused.empty()) {
        std::printf("| %s | %s | | | refused: %s | | %s | %s | | | |\n", row.scenario.c_str(), row.peer.c_str(),
            row.refused.c_str(), GoalText(row.goal).c_str(), GoalText(row.cpuGoal).c_str());
        return;
    }
    if (!row.unit.empty()) {
        const bool met = row.goal <= 0 || row.figure <= row.goal;
        std::printf("| %s | %s | | | %.3f%s%s | | %s | | | | %s |\n", row.scenario.c_str(), row.peer.c_str(),
            row.figure, row.unit.c_str(), met ? "" : " (missed)", GoalText(row.goal, row.unit).c_str(), rss);
        return;
    }
    const double ratio = row.ours / row.theirs;
    char cpuRatio[32] = "-";
    if (row.theirsCpu > 0)
        std::snprintf(cpuRatio, sizeof cpuRatio, "%.2f%s", row.oursCpu / row.theirsCpu,
            row.cpuGoal <= 0 || row.oursCpu / row.theirsCpu <= row.cpuGoal ? "" : " (missed)");
    if (row.informative) {
        std::printf("| %s | %s | %.3f | %.3f | %.2f | %s | (the peer's own) | | %.3f | %.3f | |\n",
            row.scenario.c_str(), row.peer.c_str(), row.ours, row.theirs, ratio, cpuRatio, row.oursCpu,
            row.theirsCpu);
        return;
    }
    std::printf("| %s | %s | %.3f | %.3f | %.2f%s | %s | %s | %s | %.3f | %.3f | %s |\n", row.scenario.c_str(),
        row.peer.c_str(), row.ours, row.theirs, ratio, row.goal <= 0 || ratio <= row.goal ? "" : " (missed)",
        cpuRatio, GoalText(row.goal).c_str(), GoalText(row.cpuGoal).c_str(), row.oursCpu, row.theirsCpu, rss);
}

void PrintRows(const std::vector<Row>& rows)
{
    std::printf("\n| scenario | peer | ours (s) | peer (s) | ratio | CPU ratio | goal | CPU goal | ours CPU (s) "
                "| peer CPU (s) | our peak RSS |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& row : rows)
        PrintRow(row);
}

// Empties (or, for a re-run, keeps) the target, warms the source the same way for both sides and
// lets the previous round's writes land outside this round's time.
void Prepare(const Scenario& s)
{
    if (!s.keepTarget)
        fs::remove_all(s.target);
    for (const std::string& folder : s.madeFolders)
        fs::create_directories(s.target / folder);
    if (s.beforeEach)
        s.beforeEach();
    ::sync();
    Warm(s.source);
    if (s.keepTarget)
        Warm(s.target);
}

// Runs the scenario's rounds; a failure of either side refuses the row with its reason. The quick
// form skips the untimed first round where no first backup is needed.
void Measure(Scenario& s, int rounds, bool quick)
{
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    // Started before the first round and ended after the last, whether the row was measured or
    // refused; an hour bounds them should the bench itself hang.
    std::unique_ptr<BusyLoops> load;
    // One run of a side and the check of what it left; either failing names the side.
    const auto once = [&s](const std::function<Measured()>& run, const std::function<void()>& check,
                          const fs::path& copy, const std::string& side) {
        Prepare(s);
        try {
            const Measured round = run();
            if (check)
                check();
            else if (!copy.empty())
                CheckCopy(s.source, copy);
            return round;
        } catch (const std::exception& error) {
            throw std::runtime_error(side + ": " + error.what());
        }
    };
    const auto oursOnce = [&](bool timed) {
        const Measured round = once(s.ours, s.checkOurs, s.target / "ours", "ours");
        if (timed) {
            ours.push_back(round.seconds);
            oursCpu.push_back(round.cpuSeconds);
            s.peakKiB = std::max(s.peakKiB, round.peakKiB);
            s.baseKiB = s.baseKiB ? std::min(s.baseKiB, round.baseKiB) : round.baseKiB;
        }
    };
    const auto peerOnce = [&](bool timed) {
        if (!s.peer)
            return;
        const Measured round = once(s.peer, s.checkPeer, s.peerOut, s.peerName);
        if (timed) {
            theirs.push_back(round.seconds);
            theirsCpu.push_back(round.cpuSeconds);
        }
    };
    try {
        if (s.busyLoops)
            load = std::make_unique<BusyLoops>(s.busyLoops, 3600);
        // An untimed round of each first: the same start for both (and a re-run's first backup).
        if (!quick || s.keepTarget) {
            oursOnce(false);
            peerOnce(false);
        }
        for (int r = 0; r < rounds; ++r) {
            // Alternate which side goes first, so neither always follows the other's writes.
            if (r % 2 == 0) {
                oursOnce(true);
                peerOnce(true);
            } else {
                peerOnce(true);
                oursOnce(true);
            }
        }
    } catch (const std::exception& error) {
        s.refused = error.what();
        std::replace(s.refused.begin(), s.refused.end(), '\n', ' ');
        std::replace(s.refused.begin(), s.refused.end(), '|', '/');
    }
    load.reset();
    std::error_code ignored;
    fs::remove_all(s.target, ignored);
    if (!s.refused.empty())
        return;
    s.ourMedian = Median(ours);
    s.ourCpuMedian = Median(oursCpu);
    if (!theirs.empty()) {
        s.peerMedian = Median(theirs);
        s.peerCpuMedian = Median(theirsCpu);
    }
}

} // namespace

int main(int argc, char** argv)
{
    quillon::IgnoreFileSizeLimitSignal();
    bool quick = false;
    bool big = false;
    int rounds = 5;
    std::vector<std::string> only;
    fs::path base = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick")
            quick = true;
        else if (arg == "--big")
            big = true;
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--dir" && i + 1 < argc)
            base = argv[++i];
        else if (arg == "--only" && i + 1 < argc)
            only.push_back(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--big] [--rounds N] [--dir FOLDER] [--only TEXT]...\n", argv[0]);
            return 2;
        }
    }
    if (quick && rounds == 5)
        rounds = 1;

    std::string pattern = (base / "parvelle-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const std::string startLoad = LoadAverage();
    int exitCode = 0;
    try {
        const int smallFiles = quick ? 100 : 10000;
        const int manyFiles = quick ? 500 : 100000;
        const int bigFiles = quick ? 10000 : 1000000;
        const size_t bigBytes = quick ? (size_t(4) << 20) : (size_t(1) << 30);
        const std::string small = Thousands(smallFiles) + " files of 4 KiB";
        const std::string many = Thousands(manyFiles) + " files of 1 KiB";
        const fs::path smallTree = root / "small";
        const fs::path manyTree = root / "many";
        const auto makeSmall = [smallTree, smallFiles] { MakeTree(smallTree, smallFiles, 100, 4096); };
        const auto makeMany = [manyTree, manyFiles] { MakeTree(manyTree, manyFiles, 100, 1024); };

        std::vector<Scenario> scenarios;
        scenarios.push_back(CopyScenario(small + ", folder to folder", 0.6, smallTree, root / "small-out", makeSmall));
        scenarios.back().cpuGoal = 1.2;
        {
            const fs::path chain = root / "chain";
            scenarios.push_back(CopyScenario(small + " in a tree 50 folders deep", 0.8, chain, root / "chain-out",
                [chain, smallFiles] { MakeChain(chain, smallFiles, 50, 4096); }));
            const fs::path flat = root / "flat";
            scenarios.push_back(CopyScenario(many + " in one folder", 1.0, flat, root / "flat-out",
                [flat, manyFiles] { MakeTree(flat, manyFiles, 1, 1024); }));
        }
        {
            Scenario s;
            s.name = std::string(quick ? "one 4 MiB" : "one 1 GiB") + " file, local to local";
            s.goal = 1.1;
            s.source = root / "big" / "big.dat";
            s.target = root / "big-out";
            s.make = [src = s.source, bigBytes] {
                fs::create_directories(src.parent_path());
                std::mt19937_64 random(7);
                WriteFile(src, bigBytes, random);
            };
            const CTansPoint from = Point(CTansPoint::kFile, s.source.string());
            const CTansPoint to = Point(CTansPoint::kFolder, (s.target / "ours").string() + "/");
            s.ours = [from, to] { return RunOperation(from, to, nullptr); };
            s.peerOut = s.target / "peer.dat";
            s.peer = [command = std::vector<std::string>{"cp", s.source.string(), s.peerOut.string()}] {
                return RunCommand(command);
            };
            s.peerName = "cp";
            scenarios.push_back(s);
        }
        {
            Scenario s = CopyScenario(many + ", folder to folder", 1.1, manyTree, root / "many-out", makeMany);
            s.peerName = "ours, " + Thousands(smallFiles) + " x " + std::to_string(manyFiles / smallFiles);
            const double scale = static_cast<double>(manyFiles) / smallFiles;
            s.reference = [&scenarios, scale] {
                return std::make_pair(scenarios[0].ourMedian * scale, scenarios[0].ourCpuMedian * scale);
            };
            s.peerGrowthName = "cp -r on the same " + Thousands(manyFiles) + " files";
            s.peerGrowthScale = scale;
            s.filesForMemory = manyFiles;
            scenarios.push_back(s);
        }
        if (big) {
            // Opt-in: a million files take most of an hour to make and copy on a shared disk.
            const fs::path huge = root / "huge";
            Scenario s = CopyScenario(Thousands(bigFiles) + " files of 1 KiB, folder to folder", 0, huge,
                root / "huge-out", [huge, bigFiles] { MakeTree(huge, bigFiles, 1000, 1024); });
            s.filesForMemory = bigFiles;
            s.rounds = 1;
            scenarios.push_back(s);
        }
        for (const bool changed : {false, true})
            scenarios.push_back(RerunScenario(small, changed, smallTree,
                root / (changed ? "rerun-small-changed" : "rerun-small"), makeSmall, smallFiles, 100));
        for (const bool changed : {false, true})
            scenarios.push_back(RerunScenario(many, changed, manyTree,
                root / (changed ? "rerun-many-changed" : "rerun-many"), makeMany, manyFiles, 100));
        {
            // A desktop where the user works while the backup runs: both sides compete with the
            // same busy loops, one for each core of the machine the goals were set on.
            const std::string beside = ", beside " + std::to_string(kBusyLoops) + " busy loops";
            Scenario fresh = CopyScenario(small + ", folder to folder" + beside, 1.0, smallTree,
                root / "small-out-loaded", makeSmall);
            fresh.busyLoops = kBusyLoops;
            scenarios.push_back(fresh);
            Scenario rerun = RerunScenario(small, false, smallTree, root / "rerun-small-loaded", makeSmall, smallFiles, 100);
            rerun.name += beside;
            rerun.cpuGoal = 0;
            rerun.busyLoops = kBusyLoops;
            scenarios.push_back(rerun);
        }
        {
            const auto localJob = [&smallTree](const fs::path& destination) {
                BenchJob job;
                job.source = smallTree.string() + "/";
                job.destination = destination.string() + "/";
                return job;
            };
            const fs::path scheduled = root / "sched-out";
            Scenario s = JobScenario(small + ", Korvath's scheduled run", 1.3, smallTree, scheduled,
                localJob(scheduled / "ours"), localJob(scheduled / "peer"), root / "home", RunJobScheduled);
            s.make = makeSmall;
            scenarios.push_back(s);
            const fs::path window = root / "window-out";
            Scenario w = JobScenario(small + ", Parvelle's Run in its window", 1.2, smallTree, window,
                localJob(window / "ours"), localJob(window / "peer"), root / "home", RunJobInWindow);
            w.make = makeSmall;
            scenarios.push_back(w);
            // The same job started from Korvath's dialog, from the click to the launch shown done,
            // against Parvelle's Run of it in its window.
            const fs::path korvathWindow = root / "korvath-window-out";
            Scenario k = JobScenario(small + ", Korvath's Run Job Now in its window", 1.2, smallTree, korvathWindow,
                localJob(korvathWindow / "ours"), localJob(korvathWindow / "peer"), root / "home",
                RunJobInKorvathWindow);
            k.peer = [job = localJob(korvathWindow / "peer"), home = root / "home"] { return RunJobInWindow(job, home); };
            k.peerName = "Parvelle's Run in its window";
            k.make = makeSmall;
            scenarios.push_back(k);
        }
        // Korvath's daily run of a job whose backup is already there and whose database holds the
        // rows of the run that made it: nothing changed since, against the manual re-run of the job.
        const auto scheduledRerun = [&root](const std::string& name, const fs::path& tree, int files, int folders,
                                        std::function<void()> makeTree, const std::string& key) {
            const auto history = std::make_shared<RunHistory>();
            const fs::path target = root / ("sched-rerun-" + key);
            Scenario s = JobScenario(name, 1.2, tree, target, FolderJob(tree, target / "ours"),
                FolderJob(tree, target / "peer"), root / "home", [history](const BenchJob& job, const fs::path& home) {
                    return RunJobScheduledAfter(job, home, history.get());
                });
            s.keepTarget = true;
            s.peerName = "manual re-run of the job";
            s.make = [makeTree, history, folder = root / ("history-" + key), source = tree.string() + "/", files,
                         folders] {
                makeTree();
                *history = MakeRunHistory(folder, source, 1, files, folders);
            };
            return s;
        };
        scenarios.push_back(scheduledRerun("re-run of " + small + ", nothing changed, Korvath's scheduled run", smallTree,
            smallFiles, 100, makeSmall, "small"));
        {
            // Korvath's daily run of the 100,000 files where the table already holds the rows of
            // ten earlier days of it: a row costs the same however many came before.
            constexpr int kEarlierRuns = 10;
            const long earlierRows = static_cast<long>(manyFiles) * kEarlierRuns;
            const auto history = std::make_shared<RunHistory>();
            const fs::path scheduled = root / "sched-many-out";
            Scenario s = JobScenario(many + ", Korvath's scheduled run, " + Thousands(earlierRows) + " earlier rows",
                1.2, manyTree, scheduled, FolderJob(manyTree, scheduled / "ours"), FolderJob(manyTree, scheduled / "peer"),
                root / "home", [history](const BenchJob& job, const fs::path& home) {
                    return RunJobScheduledAfter(job, home, history.get());
                });
            s.make = [makeMany, history, folder = root / "history", source = manyTree.string() + "/", earlierRows] {
                makeMany();
                *history = MakeRunHistory(folder, source, kEarlierRuns, earlierRows, 100);
            };
            scenarios.push_back(s);
        }
        if (big) {
            // Korvath's run of the million files, its first backup and its unchanged re-run into a
            // table that holds the first one's rows; one round each.
            const fs::path huge = root / "huge";
            const auto makeHuge = [huge, bigFiles] { MakeTree(huge, bigFiles, 1000, 1024); };
            const fs::path scheduled = root / "sched-huge-out";
            Scenario s = JobScenario(Thousands(bigFiles) + " files of 1 KiB, Korvath's scheduled run", 1.2, huge,
                scheduled, FolderJob(huge, scheduled / "ours"), FolderJob(huge, scheduled / "peer"), root / "home",
                RunJobScheduled);
            s.make = makeHuge;
            s.rounds = 1;
            scenarios.push_back(s);
            Scenario rerun = scheduledRerun("re-run of " + Thousands(bigFiles)
                    + " files of 1 KiB, nothing changed, Korvath's scheduled run", huge, bigFiles, 1000, makeHuge, "huge");
            rerun.rounds = 1;
            scenarios.push_back(rerun);
        }
        for (const bool password : {false, true}) {
            const std::string secret = password ? "bench-Pa55word" : "";
            const fs::path mixed = root / "mixed";
            scenarios.push_back(ZipScenario(std::string(quick ? "4 MB" : "200 MB") + " mixed text and random data",
                password ? 0.6 : 0.5, secret, mixed, root / (password ? "mixed-zip-pw" : "mixed-zip"),
                [mixed, quick] { MakeMixedTree(mixed, quick ? 20 : 300, quick ? 200000 : 666667); }));
        }
        for (const bool password : {false, true}) {
            const std::string secret = password ? "bench-Pa55word" : "";
            const fs::path mixed = root / "mixed-small";
            scenarios.push_back(ZipScenario(small + ", half of them text", password ? 0.6 : 0.5, secret, mixed,
                root / (password ? "small-zip-pw" : "small-zip"),
                [mixed, smallFiles] { MakeMixedTree(mixed, smallFiles, 4096); }));
        }

        const BenchFtpServer ftp(root / "ftp");
        AddFtpScenarios(scenarios, ftp, root, quick);

        // --only keeps the rows whose name holds one of the texts, and the first row when a kept
        // row is measured against it.
        if (!only.empty()) {
            const auto wanted = [&only](const Scenario& s) {
                return std::any_of(only.begin(), only.end(),
                    [&s](const std::string& text) { return s.name.find(text) != std::string::npos; });
            };
            const bool needFirst = std::any_of(scenarios.begin(), scenarios.end(),
                [&wanted](const Scenario& s) { return wanted(s) && s.reference; });
            std::vector<Scenario> kept;
            for (size_t i = 0; i < scenarios.size(); ++i)
                if (wanted(scenarios[i]) || (i == 0 && needFirst))
                    kept.push_back(scenarios[i]);
            scenarios = kept;
        }

        std::printf("Making the data in %s ...\n", root.c_str());
        std::fflush(stdout);
        for (const Scenario& s : scenarios)
            s.make();

        std::vector<Row> rows;
        const Scenario* memoryBase = nullptr; // the first row of memory per file, for the growth row
        for (Scenario& s : scenarios) {
            const int sRounds = s.rounds ? std::min(s.rounds, rounds) : rounds;
            std::printf("%s: %d rounds ...\n", s.name.c_str(), sRounds);
            std::fflush(stdout);
            Measure(s, sRounds, quick);
            const size_t firstNew = rows.size();
            Row row;
            row.scenario = s.name;
            row.peer = s.peerName;
            row.goal = s.goal;
            row.cpuGoal = s.cpuGoal;
            row.refused = s.refused;
            if (!s.reference)
                std::tie(row.theirs, row.theirsCpu) = std::make_pair(s.peerMedian, s.peerCpuMedian);
            else if (row.refused.empty() && !scenarios[0].refused.empty())
                row.refused = "its reference row was refused";
            else if (row.refused.empty())
                std::tie(row.theirs, row.theirsCpu) = s.reference();
            row.ours = s.ourMedian;
            row.oursCpu = s.ourCpuMedian;
            row.peakKiB = s.peakKiB;
            rows.push_back(row);
            if (!s.refused.empty())
                exitCode = 1;
            if (!s.peerGrowthName.empty() && s.refused.empty() && scenarios[0].refused.empty()) {
                Row growth;
                growth.scenario = s.peerGrowthName;
                growth.peer = scenarios[0].peerName + ", " + scenarios[0].name.substr(0, scenarios[0].name.find(" files"))
                    + " x " + std::to_string(static_cast<int>(s.peerGrowthScale));
                growth.ours = s.peerMedian;
                growth.oursCpu = s.peerCpuMedian;
                growth.theirs = scenarios[0].peerMedian * s.peerGrowthScale;
                growth.theirsCpu = scenarios[0].peerCpuMedian * s.peerGrowthScale;
                growth.informative = true;
                rows.push_back(growth);
            }
            if (s.filesForMemory && s.refused.empty()) {
                Row memory;
                memory.scenario = "peak memory of the " + Thousands(s.filesForMemory) + "-file copy";
                memory.peer = "above the run's start";
                memory.unit = " KiB/file";
                memory.figure = static_cast<double>(s.peakKiB - s.baseKiB) / static_cast<double>(s.filesForMemory);
                memory.goal = 0.5;
                memory.peakKiB = s.peakKiB;
                rows.push_back(memory);
                // Growth is linear when the memory per file stays the same at ten times the files.
                if (memoryBase) {
                    Row growth;
                    growth.scenario = "memory per file at " + Thousands(s.filesForMemory) + " files against "
                        + Thousands(memoryBase->filesForMemory);
                    growth.peer = "the " + Thousands(memoryBase->filesForMemory) + "-file copy";
                    growth.unit = " x";
                    const double before = static_cast<double>(memoryBase->peakKiB - memoryBase->baseKiB)
                        / static_cast<double>(memoryBase->filesForMemory);
                    growth.figure = before > 0 ? memory.figure / before : 0;
                    growth.goal = 1.1;
                    rows.push_back(growth);
                } else {
                    memoryBase = &s;
                }
            }
            if (s.sizes && s.refused.empty()) {
                Row size;
                size.scenario = "size of the archive: " + s.name;
                size.peer = s.peerName;
                size.unit = " x";
                size.figure = static_cast<double>(s.sizes->first) / static_cast<double>(s.sizes->second);
                size.goal = 1.02;
                rows.push_back(size);
            }
            // Each row as soon as it is measured, so a long run that is cut short still tells.
            for (size_t i = firstNew; i < rows.size(); ++i)
                PrintRow(rows[i]);
            std::fflush(stdout);
        }

        // The processor-time ratio is shown beside the wall-clock one: on a busy machine, where the
        // cores are shared, the work each side does counts as much as its time.
        PrintRows(rows);
        std::printf("\n%ld cores, %d rounds each, medians%s\n", ::sysconf(_SC_NPROCESSORS_ONLN), rounds,
            quick ? " (quick sizes: the figures mean nothing)" : "");
        std::printf("CPU: user + system seconds of the whole process from wait4, both sides; ours runs in a\n"
                    "forked child (the windowed rows in a program of their own), less what that process spent\n"
                    "before and after the timed run (its preparation and checks, by getrusage in it), so that\n"
                    "work left to threads still busy after the run counts.\n");
        std::printf("Loaded rows: %d processes spinning at normal priority beside both sides for the whole\n"
                    "row, started and killed by the bench.\n", kBusyLoops);
        std::printf("Load average at the start %s, at the end %s.\n", startLoad.c_str(), LoadAverage().c_str());
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench: %s\n", error.what());
        exitCode = 1;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return exitCode;
}
