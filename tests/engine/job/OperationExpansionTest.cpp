/*
 * Expands job trees into the operations a run performs and checks them line by line. Line flattens
 * each operation into its from-type and path, its to-type and path and its transform bits in hex,
 * so one string per operation compares whole lists in order. PinnedClock fixes the time in UTC so
 * that automatic archive names end in a known stamp, and it must outlive every expansion that
 * names an archive. The tests cover the compress, copy and delete steps a source expands into,
 * disabled destinations, the order of the walk, and how MakeArchivePath keeps archive names inside
 * the zip folder.
 */
#include "engine/job/OperationExpansion.h"
#include "engine/job/ZemItems.h"
#include "model/app/AppSettings.h"
#include "platform/system/Clock.h"
#include "support/DatabaseFixture.h"
#include "support/TempHome.h"
#include "JobTrees.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// The zip folder passed to every expansion; archive paths are built under it, as in
// C:/Zip/Weekly.zip.
constexpr const char* kZip = "C:/Zip/";
// The stamp an automatic name gets from PinnedClock's time: year, month, day, hour, minute and
// second joined by underscores.
constexpr const char* kStamp = "_2024_03_05_06_07_08";

// Pins "now" to 2024-03-05 06:07:08 UTC for the archive names.
class PinnedClock {
public:
    PinnedClock()
    {
        // The zone is pinned first so that MakeLocalTime gives the same instant on any machine,
        // which keeps kStamp right.
        PinTimeZone("UTC");
        const time_t when = quillon::MakeLocalTime(2024, 3, 5, 6, 7, 8);
        // Every clock read during expansion returns this one instant, so all archive names in a
        // test share one stamp.
        quillon::SetClockForTesting([when] { return when; });
    }
    // nullptr puts the real clock back for later tests.
    ~PinnedClock() { quillon::SetClockForTesting(nullptr); }
    PinnedClock(const PinnedClock&) = delete;
    PinnedClock& operator=(const PinnedClock&) = delete;
};

// One operation in one line: from-kind:URL -> to-kind:URL, the kind bits in hexadecimal.
std::string Line(const CZemItem& item)
{
    char kind[16];
    // %#x prints the bits with a 0x prefix, so 0x2 | 0x10 reads as 0x12.
    std::snprintf(kind, sizeof kind, "%#x", item.GetTransform().GetType());
    // For a delete step whose to-point has type 0 and no path, this gives "2:C:/Zip/X.zip -> 0:
    // 0x20", where the space after the colon comes from the empty path.
    return std::to_string(item.GetFromPoint().GetType()) + ":" + item.GetFromPoint().GetPath()
        + " -> " + std::to_string(item.GetToPoint().GetType()) + ":"
        + item.GetToPoint().GetPath() + " " + kind;
}

std::vector<std::string> Lines(const CZemItems& items)
{
    // Kept in list order, so a wrong order of operations fails the comparison.
    std::vector<std::string> lines;
    for (const CZemItem* item : items)
        lines.push_back(Line(*item));
    return lines;
}

TEST(OperationExpansionTest, SourceExpansions)
{
    PinnedClock clock;
    // The automatic name: prefix Bk, the source folder's last name Reports, then the stamp. Every
    // compressing case here sets 0x8.
    const std::string archive = std::string("C:/Zip/BkReports") + kStamp + ".zip";
    const std::string src = "1:C:/Data/Reports/";
    const std::string compress = src + " -> 1:" + archive + " 0x12";
    // The archive is read back as a point of type 2, the type that the file source /srv/a.txt also
    // prints further down.
    const std::string fromArchive = "2:" + archive;
    // The delete step removes the archive and goes to no point, which prints as type 0.
    const std::string remove = fromArchive + " -> 0: 0x20";
    // Traced for the first case, the bits 0x1f give a compress step of 0x12, a copy of 0x19 from
    // the archive for each enabled destination, and a last delete of 0x20. With every destination
    // disabled no step at all is made, not even the compress.
    const struct {
        const char* name;
        int kind;
        std::vector<int> disabled; // 1-based destinations
        std::vector<std::string> lines;
    } cases[] = {
        {"compress and automatic name, three destinations", 0x2 | 0x8 | 0x10 | 0x1 | 0x4, {},
            {compress, fromArchive + " -> 1:D:/One/ 0x19", fromArchive + " -> 1:E:/Two/ 0x19",
                fromArchive + " -> 1:F:/Three/ 0x19", remove}},
        {"second destination disabled", 0x2 | 0x8 | 0x10, {2},
            {compress, fromArchive + " -> 1:D:/One/ 0x19", fromArchive + " -> 1:F:/Three/ 0x19",
                remove}},
        {"first destination disabled", 0x2 | 0x8, {1},
            {src + " -> 1:" + archive + " 0x2", fromArchive + " -> 1:E:/Two/ 0x9",
                fromArchive + " -> 1:F:/Three/ 0x9", remove}},
        {"every destination disabled", 0x2 | 0x8, {1, 2, 3}, {}},
        {"simple copy", 0x1, {2}, {src + " -> 1:D:/One/ 0x1", src + " -> 1:F:/Three/ 0x1"}},
        {"delete source file keeps its bits", 0x20 | 0x4, {},
            {src + " -> 1:D:/One/ 0x24", src + " -> 1:E:/Two/ 0x24", src + " -> 1:F:/Three/ 0x24"}},
    };
    // A fresh SampleJob for each case, so disabled flags never carry over from one case into the
    // next.
    for (const auto& c : cases) {
        SampleJob job;
        CTansform& transform = job.source->GetTransform();
        transform.SetType(c.kind);
        transform.SetZipPrefix("Bk");
        transform.SetZipPassword("pw");
        transform.GetFilter().SetExcludeText("tmp");
        CZemNode* destinations[] = {job.d1, job.d2, job.d3};
        // index - 1 turns the 1-based numbers into array slots, so {2} disables d2.
        for (int index : c.disabled)
            destinations[index - 1]->SetDisabled(true);
        // Markup taken before expansion and compared below shows that collecting leaves the source
        // node unchanged.
        std::string before;
        job.source->ToMarkup(before);

        CZemItems items;
        job.source->CollectSourceItems(items, kZip);
        EXPECT_EQ(Lines(items), c.lines) << c.name;
        // The same from the solution down, and the tree is left as it was.
        CZemItems fromRoot;
        // The solution holds only this one source, so its walk must give the same list.
        job.solution->CollectItems(fromRoot, kZip);
        EXPECT_EQ(Lines(fromRoot), c.lines) << c.name;
        std::string after;
        job.source->ToMarkup(after);
        EXPECT_EQ(after, before) << c.name;
    }
}

// With only D1 enabled and bits 0x1a, the source gives exactly three items: pack into the archive,
// copy it to D:/One/, then delete it.
TEST(OperationExpansionTest, CompressStepsCarryPasswordCopiesDropExclusionsDeleteCarriesNothing)
{
    PinnedClock clock;
    SampleJob job;
    CTansform& transform = job.source->GetTransform();
    transform.SetType(0x2 | 0x10 | 0x8);
    transform.SetZipPassword("pw");
    transform.GetFilter().SetExcludeText("zip tmp");
    transform.GetFilter().SetExcludedFolders({"C:/Data/Reports/Old/"});
    transform.GetFilter().SetIncludeSubFolders(1);
    job.d2->SetDisabled(true);
    job.d3->SetDisabled(true);
    CZemItems items;
    job.source->CollectItems(items, kZip);
    ASSERT_EQ(items.GetCount(), 3u);
    auto it = items.begin();
    const CZemItem& pack = **it++;
    const CZemItem& copy = **it++;
    const CZemItem& remove = **it;
    // No prefix is set, so the automatic name is just Reports with the stamp.
    const std::string archive = std::string("C:/Zip/Reports") + kStamp + ".zip";

    EXPECT_EQ(pack.GetTransform().GetZipPassword(), "pw");
    EXPECT_TRUE(pack.GetTransform().HasBits(CTansform::kPasswordProtected));
    EXPECT_EQ(pack.GetTransform().GetArchiveFile(), archive);
    EXPECT_EQ(pack.GetTransform().GetZipName(), std::string("Reports") + kStamp + ".zip");
    // Exclusions apply while packing the source's files.
    EXPECT_EQ(pack.GetTransform().GetFilter().GetExcludeText(), "zip tmp");
    EXPECT_EQ(pack.GetFromPoint().GetName(), "point name");

    // The copy moves the finished archive, so the source's exclusions are dropped, while the
    // password is still carried.
    EXPECT_EQ(copy.GetTransform().GetFilter().GetExcludeText(), "");
    EXPECT_TRUE(copy.GetTransform().GetFilter().GetExcludedExtensions().empty());
    EXPECT_EQ(copy.GetTransform().GetZipPassword(), "pw");
    EXPECT_EQ(copy.GetFromPoint().GetName(), "point name");
    EXPECT_EQ(copy.GetToPoint().GetPath(), "D:/One/");

    // The delete step keeps only the archive and the point name: its transform is a bare
    // kDeleteSource with no password, no filter and no subfolder flag.
    EXPECT_EQ(remove.GetFromPoint().GetPath(), archive);
    EXPECT_EQ(remove.GetFromPoint().GetName(), "point name");
    EXPECT_EQ(remove.GetTransform().GetType(), CTansform::kDeleteSource);
    EXPECT_EQ(remove.GetTransform().GetZipPassword(), "");
    EXPECT_EQ(remove.GetTransform().GetFilter().GetExcludeText(), "");
    EXPECT_TRUE(remove.GetTransform().GetFilter().GetExcludedFolders().empty());
    EXPECT_EQ(remove.GetTransform().GetFilter().GetIncludeSubFolders(), 0);
    EXPECT_EQ(remove.GetToPoint().GetType(), CTansPoint::kNone);
    // The node's own transform never sees the archive.
    EXPECT_EQ(transform.GetArchiveFile(), "");
    EXPECT_EQ(transform.GetZipName(), "");
}

TEST(OperationExpansionTest, DisabledDestinationExpandedOnItsOwnStillRuns)
{
    PinnedClock clock;
    SampleJob job;
    job.source->GetTransform().SetType(0x2);
    job.source->GetTransform().SetZipName("Weekly.zip");
    for (CZemNode* node : {job.d1, job.d2, job.d3})
        node->SetDisabled(true);
    CZemItems none;
    // The source walk skips every disabled destination, and with none left it makes no compress
    // step either.
    job.source->CollectItems(none, kZip);
    EXPECT_TRUE(none.IsEmpty());

    CZemItems own;
    // Collected from d2 itself, its disabled flag is ignored and the walk goes up to its source.
    // It gives a compress step into Weekly.zip, a copy with 0x1 in place of 0x2, and a delete of
    // 0x20.
    job.d2->CollectItems(own, kZip);
    EXPECT_EQ(Lines(own), (std::vector<std::string>{"1:C:/Data/Reports/ -> 1:C:/Zip/Weekly.zip 0x2",
                              "2:C:/Zip/Weekly.zip -> 1:E:/Two/ 0x1",
                              "2:C:/Zip/Weekly.zip -> 0: 0x20"}));
    // Plain copy: one operation; a destination without a source: nothing.
    job.source->GetTransform().SetType(0x1);
    CZemItems plain;
    // With bits 0x1, d3 gives a single copy and no archive steps.
    job.d3->CollectDestinationItems(plain, kZip);
    EXPECT_EQ(Lines(plain), std::vector<std::string>{"1:C:/Data/Reports/ -> 1:F:/Three/ 0x1"});
    CZemItems orphan;
    // A destination put straight under the job has no source above it.
    CZemNode* loose = AddNode(job.job, "loose", CZemNode::kDestination);
    loose->CollectDestinationItems(orphan, kZip);
    EXPECT_TRUE(orphan.IsEmpty());
}

TEST(OperationExpansionTest, WalkEndsAtTheFirstChildThatIsNoDestination)
{
    SampleJob job;
    job.source->GetTransform().SetType(0x1);
    CZemNode* stray = new CZemNode("stray", CZemNode::kJob);
    // Inserted into the list directly after d1, so the stray job sits between destinations.
    // SetParent links it back, since a list insert alone does not.
    job.source->GetChildren().GetList().insert(
        std::next(job.source->GetChildren().begin()), stray);
    stray->SetParent(job.source);
    CZemItems items;
    // The walk stops at the stray node, so d2 and d3 behind it are never reached.
    job.source->CollectSourceItems(items, kZip);
    EXPECT_EQ(Lines(items), std::vector<std::string>{"1:C:/Data/Reports/ -> 1:D:/One/ 0x1"});
}

TEST(OperationExpansionTest, TreeExpandsDepthFirst)
{
    SampleJob job;
    job.source->GetTransform().SetType(0x1);
    // A second source under the same job, after the first.
    CZemNode* second = AddNode(job.job, "Second", CZemNode::kSource);
    second->GetPoint() = MakePoint(CTansPoint::kFile, "/srv/a.txt");
    second->GetTransform().SetType(0x1);
    AddNode(second, "to", CZemNode::kDestination)->GetPoint() = MakePoint(1, "/to/");
    // A second job in the project; its source comes last because the walk finishes each subtree
    // first.
    CZemNode* otherJob = AddNode(job.project, "Other", CZemNode::kJob);
    CZemNode* third = AddNode(otherJob, "Third", CZemNode::kSource);
    third->GetPoint() = MakePoint(CTansPoint::kFolder, "/third/");
    third->GetTransform().SetType(0x1);
    AddNode(third, "to", CZemNode::kDestination)->GetPoint() = MakePoint(1, "/x/");
    CZemItems items;
    job.solution->CollectItems(items, kZip);
    EXPECT_EQ(Lines(items), (std::vector<std::string>{"1:C:/Data/Reports/ -> 1:D:/One/ 0x1",
                                "1:C:/Data/Reports/ -> 1:E:/Two/ 0x1",
                                "1:C:/Data/Reports/ -> 1:F:/Three/ 0x1", "2:/srv/a.txt -> 1:/to/ 0x1",
                                "1:/third/ -> 1:/x/ 0x1"}));
}

TEST(OperationExpansionTest, ArchiveNames)
{
    PinnedClock clock;
    // Without 0x8 the zip name is used: its extension is lowered to .zip, or kept before an added
    // .zip (Backup.TAR gives Backup.tar.zip). With 0x8 the zip name is ignored. An empty zip name
    // is automatic too, and the location is trimmed of spaces. Folder, climbing and backslash
    // parts of a zip name or prefix are dropped down to the last name, so ../../etc/Bk gives Bk.
    const struct {
        const char* name;
        int kind;
        const char* zipName;
        const char* prefix;
        const char* location;
        std::string path;
    } cases[] = {
        {"zip name", 0x2, "Weekly.zip", "", "C:/Data/Reports/", "C:/Zip/Weekly.zip"},
        {"zip name in capitals", 0x2, "Weekly.ZIP", "", "C:/Data/", "C:/Zip/Weekly.zip"},
        {"other extension kept", 0x2, "Backup.TAR", "", "C:/Data/", "C:/Zip/Backup.tar.zip"},
        {"no extension", 0x2, "Backup", "", "C:/Data/", "C:/Zip/Backup.zip"},
        {"folder in the name dropped", 0x2, "D:/Elsewhere/Weekly.zip", "", "C:/Data/",
            "C:/Zip/Weekly.zip"},
        {"automatic name", 0x2 | 0x8, "Weekly.zip", "Bk", "C:/Data/Reports/",
            std::string("C:/Zip/BkReports") + kStamp + ".zip"},
        {"empty zip name is automatic", 0x2, "", "", " C:/Data/Reports ",
            std::string("C:/Zip/Reports") + kStamp + ".zip"},
        {"file source keeps its extension", 0x2 | 0x8, "", "", "/srv/report.txt",
            std::string("C:/Zip/report.txt") + kStamp + ".zip"},
        {"ftp location", 0x2 | 0x8, "", "", "127.0.0.1/pub/in/",
            std::string("C:/Zip/in") + kStamp + ".zip"},
        {"drive root", 0x2 | 0x8, "", "", "C:", std::string("C:/Zip/C:") + kStamp + ".zip"},
        {"climbing zip name", 0x2, "../../etc/cron.zip", "", "C:/Data/", "C:/Zip/cron.zip"},
        {"backslash zip name", 0x2, "..\\..\\evil.zip", "", "C:/Data/", "C:/Zip/evil.zip"},
        {"zip name ending in a slash", 0x2, "Weekly.zip/", "", "C:/Data/", "C:/Zip/Weekly.zip"},
        {"climbing prefix", 0x2 | 0x8, "", "../../etc/Bk", "C:/Data/",
            std::string("C:/Zip/BkData") + kStamp + ".zip"},
        {"backslash prefix", 0x2 | 0x8, "", "a\\..\\..\\Bk\\", "C:/Data/",
            std::string("C:/Zip/BkData") + kStamp + ".zip"},
    };
    for (const auto& c : cases) {
        CTansform transform;
        transform.SetType(c.kind);
        transform.SetZipName(c.zipName);
        transform.SetZipPrefix(c.prefix);
        // The path is built under kZip from the transform and the source location.
        CFilePath archive = MakeArchivePath(transform, c.location, kZip);
        EXPECT_EQ(archive.GetPathString(), c.path) << c.name;
        // Every case must land directly in the zip folder.
        EXPECT_EQ(archive.GetDriveDir(), "C:/Zip/") << c.name;
        // MakeArchivePath also writes the chosen file name back into the transform it is given,
        // even when 0x8 replaced Weekly.zip.
        EXPECT_EQ(transform.GetZipName(), archive.GetFileName(true)) << c.name;
    }
}

TEST(OperationExpansionTest, NamesStayInsideTheSettingsZipFolder)
{
    // TempHome gives the settings a fresh home, and the zip folder read from it is the base for
    // these names.
    TempHome home;
    PinnedClock clock;
    const std::string zipFolder = CAppSettings::GetZipFolder();
    // Names made only of dots and slashes, or climbing out part way, must still give a file name
    // with no slash, directly in that folder.
    for (const char* name : {"..", "../..", "/", "..\\", "....//", "a/../../b.zip"}) {
        CTansform transform;
        transform.SetType(0x2);
        transform.SetZipName(name);
        CFilePath archive = MakeArchivePath(transform, "/srv/data/", zipFolder);
        EXPECT_EQ(archive.GetDriveDir(), zipFolder) << name;
        EXPECT_EQ(archive.GetFileName(true).find('/'), std::string::npos) << name;
    }
    // With 0x8 the prefix is joined into the name, so a climbing prefix must not move the archive
    // out either.
    for (const char* prefix : {"..", "../", "/etc/", "..\\..\\"}) {
        CTansform transform;
        transform.SetType(0x2 | 0x8);
        transform.SetZipPrefix(prefix);
        CFilePath archive = MakeArchivePath(transform, "/srv/data/", zipFolder);
        EXPECT_EQ(archive.GetDriveDir(), zipFolder) << prefix;
    }
}

// Two sources at different paths, both folders named Reports, with the same prefix in one pinned
// second, get the same archive path: the name takes only the prefix, the last folder name and the
// second.
TEST(OperationExpansionTest, SameFolderNameInTheSameSecondGivesTheSameArchive)
{
    PinnedClock clock;
    SampleJob job;
    job.source->GetTransform().SetType(0x2 | 0x8);
    job.source->GetTransform().SetZipPrefix("Bk");
    CZemNode* twin = AddNode(job.job, "Twin", CZemNode::kSource);
    twin->GetPoint() = MakePoint(CTansPoint::kFolder, "/other/place/Reports/");
    twin->GetTransform().SetType(0x2 | 0x8);
    twin->GetTransform().SetZipPrefix("Bk");
    AddNode(twin, "to", CZemNode::kDestination)->GetPoint() = MakePoint(1, "/to/");
    CZemItems first, second;
    job.source->CollectItems(first, kZip);
    twin->CollectItems(second, kZip);
    // Each head item is the compress step, whose to-point is the archive.
    EXPECT_EQ(first.GetHead()->GetToPoint().GetPath(), second.GetHead()->GetToPoint().GetPath());
}

TEST(OperationExpansionTest, AutomaticNameFollowsTheClock)
{
    // Only the zone is pinned here. The clock lambda holds now by reference, so the increment
    // below moves the time of the next expansion.
    PinTimeZone("UTC");
    SampleJob job;
    job.source->GetTransform().SetType(0x2 | 0x8);
    time_t now = quillon::MakeLocalTime(2024, 12, 31, 23, 59, 59);
    quillon::SetClockForTesting([&now] { return now; });
    CZemItems before, after;
    job.source->CollectItems(before, kZip);
    // One second later every field rolls over into the next year: 2024_12_31_23_59_59 becomes
    // 2025_01_01_00_00_00.
    now += 1;
    job.source->CollectItems(after, kZip);
    // The real clock goes back before the checks.
    quillon::SetClockForTesting(nullptr);
    EXPECT_EQ(before.GetHead()->GetToPoint().GetPath(), "C:/Zip/Reports_2024_12_31_23_59_59.zip");
    EXPECT_EQ(after.GetHead()->GetToPoint().GetPath(), "C:/Zip/Reports_2025_01_01_00_00_00.zip");
}

} // namespace
