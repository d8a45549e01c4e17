// Backups to a destination that ignores the case of names: two source names that differ only by
// case land on one file there. The second is refused with an error naming both, the first stays
// whole, and the run goes on. Run on real file systems where the machine can mount them (as root):
// a case-folding tmpfs folder, and the suite's FUSE disks of NTFS through lowntfs-3g with
// ignore_case and exFAT through exfat-fuse.

#include "engine/run/RunState.h"
#include "support/FuseDisk.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

enum class FoldingDisk { kCasefoldTmpfs, kNtfsIgnoreCase, kExfat };

std::string NameOf(FoldingDisk disk)
{
    switch (disk) {
    case FoldingDisk::kCasefoldTmpfs:
        return "CasefoldTmpfs";
    case FoldingDisk::kNtfsIgnoreCase:
        return "NtfsIgnoreCase";
    case FoldingDisk::kExfat:
        return "Exfat";
    }
    return "?";
}

// A mounted file system that ignores case, with a folder in it for the backup: a case-folding
// tmpfs mounted here, or one of the suite's FUSE disks; taken down at the end.
class CFoldingDisk {
public:
    CFoldingDisk(FoldingDisk kind, const fs::path& work) : m_mount(work / "mnt")
    {
        if (kind != FoldingDisk::kCasefoldTmpfs) {
            m_fuse = std::make_unique<FuseDisk>(
                kind == FoldingDisk::kExfat ? FuseDisk::Kind::kExfat : FuseDisk::Kind::kNtfsIgnoringCase);
            m_why = m_fuse->GetError();
            if (!m_fuse->IsMounted())
                return;
            m_mount = m_fuse->Path();
            fs::create_directories(Folder());
        } else {
            if (::geteuid() != 0) {
                m_why = "mounting a file system needs root";
                return;
            }
            fs::create_directories(m_mount);
            if (!Run({"mount", "-t", "tmpfs", "-o", "casefold", "tmpfs", m_mount.string()}, "this kernel has no "
                    "case-folding tmpfs"))
                return;
            m_bMounted = true;
            fs::create_directories(Folder());
            Run({"chattr", "+F", Folder().string()}, "chattr +F refused");
        }
        // The proof that it ignores case.
        WriteTextFile(Folder() / "Probe", "probe");
        if (!fs::exists(Folder() / "PROBE"))
            m_why = "the folder does not ignore case";
        fs::remove(Folder() / "Probe");
    }
    ~CFoldingDisk()
    {
        if (m_bMounted)
            RunCommand({"umount", m_mount.string()});
    }
    CFoldingDisk(const CFoldingDisk&) = delete;
    CFoldingDisk& operator=(const CFoldingDisk&) = delete;

    // Empty when the disk is ready; else why it could not be made.
    const std::string& WhyNot() const { return m_why; }
    fs::path Folder() const { return m_mount / "bk"; }

private:
    bool Run(const std::vector<std::string>& args, const std::string& why)
    {
        const CommandResult result = RunCommand(args);
        if (result.exitCode == 0)
            return true;
        if (m_why.empty())
            m_why = why + " (" + result.output + ")";
        return false;
    }

    std::unique_ptr<FuseDisk> m_fuse;
    fs::path m_mount;
    bool m_bMounted = false;
    std::string m_why;
};

// A backup of the source folder data/ into a folder; the run's error lines.
class CaseFoldingRun : public RunStateTest {
protected:
    fs::path Src(const std::string& name) const { return dir.Path() / "src" / "data" / name; }
    Lines Run(const fs::path& backup)
    {
        RunState::ResetForRun();
        RunState::CurrentAction = kActionNone;
        CRecordingEngine engine;
        CStatistic binder(&engine);
        CBusRecorder bus;
        ManualRun({Operation(Point(CTansPoint::kFolder, (dir.Path() / "src" / "data").string() + "/"),
            Point(CTansPoint::kFolder, backup.string() + "/"))})
            ->RunItems();
        Lines errors;
        for (const std::string& line : bus.lines)
            if (line.rfind("record ERROR", 0) == 0)
                errors.push_back(line);
        return errors;
    }

    TempDir dir;
    FileLayerReset reset;
};

class CaseFoldingTest : public CaseFoldingRun, public ::testing::WithParamInterface<FoldingDisk> {};

// Report.txt and report.txt of one folder, and a.jpg in Photos/ and in photos/: the second of
// each pair is an error naming both, the first keeps its bytes; b.jpg of photos/ joins Photos/,
// and every other file is backed up. A second run over that backup says the same.
TEST_P(CaseFoldingTest, ASecondNameInOtherCaseIsAnErrorAndTheFirstStays)
{
    CFoldingDisk disk(GetParam(), dir.Path());
    if (!disk.WhyNot().empty())
        GTEST_SKIP() << disk.WhyNot();
    const std::vector<std::string> names = {
        "Photos/a.jpg", "Report.txt", "a-first.txt", "photos/a.jpg", "photos/b.jpg", "report.txt", "z-last.txt"};
    for (const std::string& name : names)
        WriteTextFile(Src(name), "the bytes of " + name);
    const fs::path target = disk.Folder() / "data";
    // There before the first run: how a first file is placed in a folder the run made on these
    // FUSE drivers is a matter of its own, not looked at here.
    fs::create_directories(target / "Photos");
    const Lines expected = {
        "record ERROR Sys ERROR: | Copy file error:  Copy file a.jpg to " + (target / "photos/a.jpg").string()
            + " (a file of the same name in other case was put already: " + (target / "Photos/a.jpg").string() + ")",
        "record ERROR Sys ERROR: | Copy file error:  Copy file report.txt to " + (target / "report.txt").string()
            + " (a file of the same name in other case was put already: " + (target / "Report.txt").string() + ")",
    };
    for (const char* run : {"first run", "second run"}) {
        EXPECT_EQ(Run(disk.Folder()), expected) << run;
        EXPECT_EQ(RunState::ErrorCount, 2) << run;
        EXPECT_EQ(RunState::ProcessedCount, int(names.size()) - 2) << run;
        for (const char* name : {"Photos/a.jpg", "Report.txt", "a-first.txt", "z-last.txt"})
            EXPECT_EQ(ReadTextFile(target / name), "the bytes of " + std::string(name)) << run << " " << name;
        EXPECT_EQ(ReadTextFile(target / "Photos" / "b.jpg"), "the bytes of photos/b.jpg") << run;
    }
}

// Pairs of names that differ only by case beyond A-Z, in the order the run lists the second ones.
struct CasePair {
    std::string first;
    std::string second;
};
const std::vector<CasePair> kPairsBeyondAToZ = {
    {"STRASSE.txt", "Straße.txt"},
    {"Ärger.txt", "ärger.txt"},
    {"Énergie.txt", "énergie.txt"},
    {"Ölbilder/a.jpg", "ölbilder/a.jpg"},
    {"Σ.txt", "ς.txt"},
    {"Ωmega.txt", "ωmega.txt"},
};

// TRUE when the folder reads the two names as one file: the disk's own answer.
bool ReadsAsOne(const fs::path& folder, const std::string& first, const std::string& second)
{
    const fs::path probe = folder / "probe";
    fs::create_directories(probe);
    WriteTextFile(probe / first, "probe");
    const bool one = fs::exists(probe / second);
    fs::remove_all(probe);
    return one;
}

// Ärger.txt and ärger.txt, É/é, Ω/ω, Σ/ς and the folders Ölbilder/ölbilder: where the disk reads a
// pair as one file, the second is an error naming the first, which keeps its bytes; where it keeps
// both (Straße and STRASSE on exFAT and NTFS), both are backed up. A second run says the same and
// loses nothing.
TEST_P(CaseFoldingTest, ASecondNameInOtherCaseBeyondAToZIsAnErrorAndTheFirstStays)
{
    CFoldingDisk disk(GetParam(), dir.Path());
    if (!disk.WhyNot().empty())
        GTEST_SKIP() << disk.WhyNot();
    const fs::path target = disk.Folder() / "data";
    ASSERT_TRUE(ReadsAsOne(disk.Folder(), "Ärger", "ärger")) << "the disk keeps Ä and ä apart";
    Lines expected;
    std::vector<bool> oneFile;
    int files = 0;
    for (const CasePair& pair : kPairsBeyondAToZ) {
        WriteTextFile(Src(pair.first), "the bytes of " + pair.first);
        WriteTextFile(Src(pair.second), "the bytes of " + pair.second);
        files += 2;
        const size_t slash = pair.first.find('/');
        oneFile.push_back(ReadsAsOne(disk.Folder(), pair.first.substr(0, slash), pair.second.substr(0, slash)));
        if (!oneFile.back())
            continue;
        expected.push_back("record ERROR Sys ERROR: | Copy file error:  Copy file "
            + fs::path(pair.second).filename().string() + " to " + (target / pair.second).string()
            + " (a file of the same name in other case was put already: " + (target / pair.first).string() + ")");
    }
    WriteTextFile(Src("ölbilder/b.jpg"), "the bytes of ölbilder/b.jpg");
    ++files;
    // There before the first run, as in the test above.
    fs::create_directories(target / "Ölbilder");
    for (const char* run : {"first run", "second run"}) {
        EXPECT_EQ(Run(disk.Folder()), expected) << run;
        EXPECT_EQ(RunState::ErrorCount, int(expected.size())) << run;
        EXPECT_EQ(RunState::ProcessedCount, files - int(expected.size())) << run;
        for (size_t i = 0; i < kPairsBeyondAToZ.size(); ++i) {
            const CasePair& pair = kPairsBeyondAToZ[i];
            EXPECT_EQ(ReadTextFile(target / pair.first), "the bytes of " + pair.first) << run << " " << pair.first;
            if (!oneFile[i]) {
                EXPECT_EQ(ReadTextFile(target / pair.second), "the bytes of " + pair.second) << run << " " << pair.second;
            }
        }
        EXPECT_EQ(ReadTextFile(target / "ölbilder" / "b.jpg"), "the bytes of ölbilder/b.jpg") << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Disks, CaseFoldingTest,
    ::testing::Values(FoldingDisk::kCasefoldTmpfs, FoldingDisk::kNtfsIgnoreCase, FoldingDisk::kExfat),
    [](const ::testing::TestParamInfo<FoldingDisk>& info) { return NameOf(info.param); });

using CaseKeepingDiskTest = CaseFoldingRun;

// Where names keep their case (ext4), every name of every pair is a file of its own, and so are
// names that are no UTF-8 (Latin-1 Ä and ä, a stray byte after Ä and after ä).
TEST_F(CaseKeepingDiskTest, EveryNameOfAPairIsBackedUp)
{
    const fs::path backup = dir.Path() / "backup";
    fs::create_directories(backup);
    if (ReadsAsOne(backup, "Probe", "PROBE"))
        GTEST_SKIP() << "the temporary folder ignores case";
    std::vector<std::string> names = {"Report.txt", "report.txt", "\xC4rger.txt", "\xE4rger.txt", "Ä\xFF.txt",
        "ä\xFF.txt"};
    for (const CasePair& pair : kPairsBeyondAToZ)
        names.insert(names.end(), {pair.first, pair.second});
    for (const std::string& name : names)
        WriteTextFile(Src(name), "the bytes of " + name);
    for (const char* run : {"first run", "second run"}) {
        EXPECT_EQ(Run(backup), Lines()) << run;
        EXPECT_EQ(RunState::ProcessedCount, int(names.size())) << run;
        for (const std::string& name : names)
            EXPECT_EQ(ReadTextFile(backup / "data" / name), "the bytes of " + name) << run << " " << name;
    }
}

} // namespace
