// Runs over a backup that is already there, and runs that end early while copies are made ahead:
// what is left on the disk, and what is reported, are those of a plain copy in list order.

#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "engine/sources/Mover.h"
#include "support/FileState.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/BackupFixture.h"
#include "tests/engine/run/RunFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

void SetTime(const fs::path& path, time_t seconds, long nanoseconds = 0)
{
    ASSERT_TRUE(SetLastWrite(path, seconds, nanoseconds)) << path;
}

class ReRunTest : public BackupRunTest {
protected:
    // The bus lines and the LogStatus rows of one run of the copy.
    struct Report {
        Lines lines;
        Lines rows;
    };
    Report Run(const std::function<void(CBusRecorder&)>& during = {})
    {
        // The Begin rows carry the action of the step before: none for either run.
        RunState::CurrentAction = kActionNone;
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CBusRecorder bus;
        if (during)
            during(bus);
        ManualRun({Copy()})->RunItems();
        return {bus.lines, engine.rows};
    }
    // The copy run in a child process that is killed (SIGKILL) as it is about to put its
    // placement-th file in place.
    void RunKilledAtPlacement(int placement)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int placed = 0;
            quillon::SetBeforeRenameHookForTesting([&](const std::string&, const std::string&) {
                if (++placed == placement)
                    ::kill(::getpid(), SIGKILL);
                return true;
            });
            ManualRun({Copy()})->RunItems();
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
    }
};

// A run over the backup an earlier run made ends as a fresh copy would, whatever each target
// holds: the same bytes, mode and last-write time as its source, with the lines, rows and
// statistics of the fresh copy in the same order.
TEST_F(ReRunTest, EveryTargetEndsAsAFreshCopy)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path& source, const fs::path& target)> change;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](const fs::path&, const fs::path&) {}},
        {"new bytes of the same size, a new time",
            [](const fs::path& source, const fs::path&) {
                std::string bytes = ReadTextFile(source);
                bytes[bytes.size() / 2] ^= 1;
                WriteTextFile(source, bytes);
                SetTime(source, 1'700'000'000);
            }},
        // A size-and-time check would keep this one: its bytes differ only.
        {"new bytes of the same size, the same time",
            [](const fs::path& source, const fs::path& target) {
                std::string bytes = ReadTextFile(target);
                bytes[0] ^= 1;
                const FileState before = StateOf(target);
                WriteTextFile(target, bytes);
                SetTime(target, before.lastWrite.tv_sec, before.lastWrite.tv_nsec);
                (void)source;
            }},
        {"a shorter source", [](const fs::path& source, const fs::path&) { WriteTextFile(source, "short"); }},
        {"a longer source",
            [](const fs::path& source, const fs::path&) { WriteTextFile(source, Bytes(70'000, 9)); }},
        {"a target of another mode",
            [](const fs::path&, const fs::path& target) { fs::permissions(target, fs::perms(0604)); }},
        {"a target of another time", [](const fs::path&, const fs::path& target) { SetTime(target, 12345, 678); }},
        {"a target of another mode and time",
            [](const fs::path&, const fs::path& target) {
                fs::permissions(target, fs::perms(0644));
                SetTime(target, 1, 0);
            }},
        {"a link to a file in the target's place",
            [this](const fs::path&, const fs::path& target) {
                WriteTextFile(dir.Path() / "elsewhere", "not part of the backup");
                fs::remove(target);
                fs::create_symlink(dir.Path() / "elsewhere", target);
            }},
        {"a FIFO in the target's place",
            [](const fs::path&, const fs::path& target) {
                fs::remove(target);
                ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
            }},
        {"a missing target", [](const fs::path&, const fs::path& target) { fs::remove(target); }},
    };
    const std::vector<std::string> names = MakeSources(int(cases.size()) * 3);
    fs::create_directories(dir.Path() / "bk");
    const Report fresh = Run();
    ASSERT_EQ(RunState::ErrorCount, 0);
    ASSERT_EQ(RunState::ProcessedCount, int(names.size()));
    // Each case on three files, a case a file in turn.
    for (size_t i = 0; i < names.size(); ++i)
        cases[i % cases.size()].change(Src(names[i]), Bk(names[i]));
    const FileState elsewhere = StateOf(dir.Path() / "elsewhere");

    const Report again = Run();
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(StateOf(Bk(names[i])), StateOf(Src(names[i]))) << names[i] << ": " << cases[i % cases.size()].what;
    EXPECT_EQ(again.lines, fresh.lines);
    EXPECT_EQ(again.rows, fresh.rows);
    EXPECT_EQ(RunState::ErrorCount, 0);
    EXPECT_EQ(RunState::ProcessedCount, int(names.size()));
    EXPECT_EQ(StateOf(dir.Path() / "elsewhere"), elsewhere) << "a link's own file is not written through it";
    EXPECT_EQ(Leftovers(), Lines{});
}

// A folder in a target's place is not replaced: the copy of that file fails as it always did, and
// the others are made.
TEST_F(ReRunTest, AFolderInATargetsPlaceFailsThatFileOnly)
{
    const std::vector<std::string> names = MakeSources(12);
    fs::create_directories(dir.Path() / "bk");
    Run();
    fs::remove(Bk(names[4]));
    fs::create_directories(Bk(names[4]) / "inside");
    for (const std::string& name : names)
        WriteTextFile(Src(name), "changed " + name);

    const Report report = Run();
    Lines errors;
    for (const std::string& line : report.lines)
        if (line.rfind("record ERROR", 0) == 0)
            errors.push_back(line);
    EXPECT_EQ(errors, Lines{"record ERROR Sys ERROR: | Copy file error:  Copy file f4 to " + Bk(names[4]).string()
                              + " (Is a directory)"});
    for (size_t i = 0; i < names.size(); ++i) {
        if (i != 4) {
            EXPECT_EQ(StateOf(Bk(names[i])), StateOf(Src(names[i]))) << names[i];
        }
    }
    EXPECT_TRUE(fs::is_directory(Bk(names[4]) / "inside"));
    EXPECT_EQ(Leftovers(), Lines{});
}

// A run that ends in the middle, by a stop or after too many errors, while later files are being
// copied ahead: the files after the stop keep their bytes, mode and time, and no temporary file
// is left. The stop is reported as "Aborted by user", as ever.
TEST_F(ReRunTest, ARunEndedInTheMiddleLeavesTheRestAsItWas)
{
    const std::vector<std::string> names = MakeSources(300);
    fs::create_directories(dir.Path() / "bk");
    Run();
    ASSERT_EQ(RunState::ProcessedCount, 300);
    // Every target would change: some bytes, some only the mode or time; a few are new.
    for (size_t i = 0; i < names.size(); ++i) {
        if (i % 4 == 0)
            WriteTextFile(Src(names[i]), "changed " + names[i]);
        else if (i % 4 == 1)
            fs::permissions(Src(names[i]), fs::perms(0604));
        else if (i % 4 == 2)
            SetTime(Src(names[i]), 1'234'567'890);
        else if (i % 20 == 3)
            fs::remove(Bk(names[i]));
    }
    std::map<std::string, FileState> before;
    for (const std::string& name : names)
        before[name] = StateOf(Bk(name));

    struct Case {
        const char* how;
        int lastErrorCode;
        int errors;
    };
    const std::string ninth = Src(names[8]).string();
    for (const Case& c : {Case{"a stop asked for when the ninth file is reported", kErrAbortedByUser, 1},
             Case{"the errors of thirty files that cannot be read", kErrTooManyErrors, 21}}) {
        SCOPED_TRACE(c.how);
        RunState::ResetForRun();
        if (c.lastErrorCode == kErrTooManyErrors)
            quillon::SetReadOpenFaultForTesting([](const std::string& path) {
                const bool failing = path.find("/d0/") != std::string::npos || path.find("/d1/") != std::string::npos
                    || path.find("/d2/") != std::string::npos;
                return failing ? EACCES : 0;
            });
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CActOnce bus("record OK Sys + | file " + ninth, [&] {
            if (c.lastErrorCode == kErrAbortedByUser)
                RunState::StopRequested.store(true);
        });
        ManualRun({Copy()})->RunItems();
        quillon::SetReadOpenFaultForTesting(nullptr);

        EXPECT_EQ(RunState::LastErrorCode, c.lastErrorCode);
        EXPECT_EQ(RunState::ErrorCount, c.errors);
        const Lines errors = bus.Only("record ERROR");
        // The limit's line follows the errors it counted.
        ASSERT_EQ(errors.size(), size_t(c.errors + (c.lastErrorCode == kErrTooManyErrors ? 1 : 0)));
        if (c.lastErrorCode == kErrTooManyErrors) {
            EXPECT_EQ(errors.back().rfind("record ERROR Sys ERROR: | Too mach errors:  21 errors counted", 0), 0u)
                << errors.back();
        }
        if (c.lastErrorCode == kErrAbortedByUser) {
            EXPECT_NE(errors[0].find("Aborted by user"), std::string::npos) << errors[0];
            EXPECT_EQ(RunState::ProcessedCount, 9);
        }
        EXPECT_LT(RunState::ProcessedCount, 300 - 30);
        std::set<std::string> put;
        for (const std::string& line : bus.Only("record OK Sys + | file "))
            put.insert(line.substr(std::string("record OK Sys + | file ").size()));
        EXPECT_EQ(put.size(), size_t(RunState::ProcessedCount));
        for (const std::string& name : names) {
            if (put.count(Src(name).string())) {
                EXPECT_EQ(StateOf(Bk(name)), StateOf(Src(name))) << name;
            } else {
                EXPECT_EQ(StateOf(Bk(name)), before[name]) << name << " was not put";
            }
        }
        EXPECT_EQ(Leftovers(), Lines{});
        RunState::StopRequested.store(false);
        for (const std::string& name : names)
            before[name] = StateOf(Bk(name));
    }
}

// A run killed while copies are in flight leaves each target whole: its old bytes or its new
// ones, and new files whole or missing.
TEST_F(ReRunTest, AKilledRunLeavesEveryTargetOldOrNewWhole)
{
    const std::vector<std::string> names = MakeSources(200);
    fs::create_directories(dir.Path() / "bk");
    Run();
    std::map<std::string, std::string> old;
    for (size_t i = 0; i < names.size(); ++i) {
        old[names[i]] = ReadTextFile(Bk(names[i]));
        WriteTextFile(Src(names[i]), (i % 2 ? Bytes(30'000, unsigned(i) + 1000) : "changed " + names[i]));
        if (i % 10 == 0)
            fs::remove(Bk(names[i]));
    }
    RunKilledAtPlacement(57);
    if (HasFatalFailure())
        return;
    int fresh = 0;
    for (const std::string& name : names) {
        if (!fs::exists(Bk(name)))
            continue;
        const std::string now = ReadTextFile(Bk(name));
        const bool isNew = now == ReadTextFile(Src(name));
        EXPECT_TRUE(isNew || now == old[name]) << name << " is neither its old nor its new version";
        fresh += isNew ? 1 : 0;
    }
    EXPECT_GE(fresh, 56);
    EXPECT_LT(fresh, int(names.size()));
}

} // namespace

namespace {

// A folder of the backup swapped for a link to a folder outside it while the run is on: nothing
// is written through the link, whether the run already holds the folder (its files go on into the
// folder it opened, wherever that went) or reaches it only afterwards (each of its files fails,
// reported as a write error). The files that are themselves links in the source are copied one
// at a time; the others are made ahead.
TEST_F(ReRunTest, AFolderSwappedForALinkIsNeverWrittenThrough)
{
    struct Case {
        const char* what;
        bool reachedAfterTheSwap;
        bool sourcesAreLinks;
    };
    const std::vector<Case> cases = {
        {"while its files are placed, copied ahead", false, false},
        {"while its files are placed, copied one at a time", false, true},
        {"before the run reaches it, copied ahead", true, false},
        {"before the run reaches it, copied one at a time", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        const std::vector<std::string> names = MakeSources(20);
        fs::create_directories(dir.Path() / "bk");
        fs::create_directories(dir.Path() / "outside");
        fs::create_directories(dir.Path() / "linked");
        Run();
        for (int i = 0; i < 8; ++i) {
            const std::string name = "d1/g" + std::to_string(i);
            if (c.sourcesAreLinks) {
                WriteTextFile(dir.Path() / "linked" / std::to_string(i), "new " + name);
                fs::create_symlink(dir.Path() / "linked" / std::to_string(i), Src(name));
            } else {
                WriteTextFile(Src(name), "new " + name);
            }
        }
        if (c.reachedAfterTheSwap)
            WriteTextFile(Src(names[0]), "changed");
        const fs::path folder = dir.Path() / "bk" / "data" / "d1";
        const fs::path moved = dir.Path() / "bk" / "d1-moved";
        bool swapped = false;
        quillon::SetBeforeRenameHookForTesting([&](const std::string&, const std::string&) {
            if (!swapped) {
                swapped = true;
                fs::rename(folder, moved);
                fs::create_directory_symlink(dir.Path() / "outside", folder);
            }
            return true;
        });
        const Report report = Run();
        quillon::SetBeforeRenameHookForTesting({});
        ASSERT_TRUE(swapped);
        EXPECT_EQ(Tree(dir.Path() / "outside"), Lines{}) << "written through the link";
        Lines linkErrors;
        for (const std::string& line : report.lines)
            if (line.find("a link stands where a folder is expected: " + folder.string()) != std::string::npos)
                linkErrors.push_back(line);
        if (c.reachedAfterTheSwap) {
            // Each file of the folder, old or new, fails; nothing of it is written anywhere.
            EXPECT_EQ(linkErrors.size(), 18u);
            EXPECT_EQ(Tree(moved).size(), 10u);
        } else {
            EXPECT_EQ(linkErrors, Lines{});
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(ReadTextFile(moved / ("g" + std::to_string(i))), "new d1/g" + std::to_string(i));
        }
        EXPECT_EQ(StateOf(Bk(names[0])), StateOf(Src(names[0])));
        EXPECT_EQ(Leftovers(), Lines{});
    }
}

// A re-run killed in the middle leaves at most the one version it was putting in place, and the
// next run into that folder removes it: the versions made ahead have no name until then. The next
// run ends as a fresh copy.
TEST_F(ReRunTest, AKilledRunLeavesAtMostOneVersionAndTheNextRunRemovesIt)
{
    const std::vector<std::string> names = MakeSources(300);
    fs::create_directories(dir.Path() / "bk");
    Run();
    for (size_t i = 0; i < names.size(); ++i)
        WriteTextFile(Src(names[i]), Bytes(2'000 + i, unsigned(i) + 7));
    RunKilledAtPlacement(50);
    if (HasFatalFailure())
        return;
    EXPECT_LE(Leftovers().size(), 1u) << "left behind: " << Leftovers().size();

    Run();
    EXPECT_EQ(Leftovers(), Lines{});
    for (const std::string& name : names)
        EXPECT_EQ(StateOf(Bk(name)), StateOf(Src(name))) << name;
}

} // namespace
