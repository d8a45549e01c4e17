/*
 * Exercises CZemItem and CZemItems. A CZemItem is the flat row for one transfer, gathering the
 * solution, project and job names, the from and to points, the transform, a schedule, an id and
 * flags; CZemItems is a list of such rows. Items are built either from nodes of a SampleJob tree
 * or from two points and a transform. The tests check how each node kind fills the row, when a row
 * counts as incomplete, and the exact title and description texts.
 */
#include "engine/job/ZemItem.h"
#include "engine/job/ZemItems.h"
#include "JobTrees.h"

#include <gtest/gtest.h>

namespace {

// Names, id, flags and the two point names and URLs of an item, in one line.
std::string Summary(const CZemItem& item)
{
    return item.GetSolutionName() + "|" + item.GetProjectName() + "|" + item.GetJobName() + "|"
        + item.GetFromPoint().GetName() + ":" + item.GetFromPoint().GetPath() + "|"
        + item.GetToPoint().GetName() + ":" + item.GetToPoint().GetPath() + "|"
        + std::to_string(item.GetFlags()) + "|" + std::to_string(item.GetTransform().GetType());
}

TEST(ZemItemTest, DefaultsAndReset)
{
    CZemItem item;
    EXPECT_EQ(Summary(item), "|||:|:|0|0");
    EXPECT_EQ(item.GetFromPoint().GetType(), CTansPoint::kNone);
    // SetDefaults fills in the placeholder names, folder points and transform kind 1, with
    // subfolders on.
    item.SetDefaults();
    EXPECT_EQ(Summary(item), "My Solution|My Project|Trans|:|:|0|1");
    EXPECT_EQ(item.GetFromPoint().GetType(), CTansPoint::kFolder);
    EXPECT_EQ(item.GetToPoint().GetType(), CTansPoint::kFolder);
    EXPECT_EQ(item.GetTransform().GetFilter().GetIncludeSubFolders(), 1);
}

TEST(ZemItemTest, SetFromNodeOverEveryKind)
{
    SampleJob job;
    // Kind 18 is 0x2 | 0x10, and every row filled from this job's source carries it.
    job.source->GetTransform().SetType(0x2 | 0x10);
    CDBScheduleObj schedule;
    schedule.m_strName = "nightly";
    job.source->SetSchedule(schedule);
    job.d2->SetDisabled(true);
    CZemNode unknown("odd", CZemNode::kUnknown);
    CZemNode beyond("beyond", 6);
    // A destination whose source sits directly under the solution: no job above it.
    CZemNode* looseSource = AddNode(job.solution, "Loose", CZemNode::kSource);
    looseSource->GetPoint() = MakePoint(CTansPoint::kFolder, "/loose/");
    CZemNode* looseDestination = AddNode(looseSource, "LooseTo", CZemNode::kDestination);
    looseDestination->GetPoint() = MakePoint(CTansPoint::kFolder, "/to/");
    // A destination with no source above it.
    CZemNode* orphan = AddNode(job.job, "Orphan", CZemNode::kDestination);

    // A destination fills the whole row, with its GUID as id and flag 1 when disabled. A source
    // fills only the from point, and higher nodes fill only names, leaving the rest at defaults.
    // Unknown and out-of-range kinds give the default row, and only destinations set an id.
    const struct {
        const char* name;
        const CZemNode* node;
        std::string summary;
        std::string id;
    } cases[] = {
        {"destination", job.d1, "Backups|Office|Nightly|Reports:C:/Data/Reports/|D1:D:/One/|0|18",
            job.d1->GetGuid()},
        {"disabled destination", job.d2,
            "Backups|Office|Nightly|Reports:C:/Data/Reports/|D2:E:/Two/|1|18", job.d2->GetGuid()},
        {"source", job.source, "Backups|Office|Nightly|Reports:C:/Data/Reports/|:|0|18", ""},
        {"job", job.job, "Backups|Office|Nightly|:|:|0|1", ""},
        {"project", job.project, "Backups|Office|Trans|:|:|0|1", ""},
        {"solution", job.solution, "Backups|My Project|Trans|:|:|0|1", ""},
        {"unknown kind", &unknown, "My Solution|My Project|Trans|:|:|0|1", ""},
        {"kind beyond destination", &beyond, "My Solution|My Project|Trans|:|:|0|1", ""},
        {"source without job", looseDestination,
            "My Solution|My Project|Trans|Loose:/loose/|LooseTo:/to/|0|0",
            looseDestination->GetGuid()},
        {"destination without source", orphan, "My Solution|My Project|Trans|:|Orphan:|0|1",
            orphan->GetGuid()},
    };
    // Under a source with no job above it, the row keeps every default name yet takes both points,
    // and its transform kind is 0 instead of the default 1. The orphan keeps only its own name, as
    // the to point.
    for (const auto& c : cases) {
        const CZemItem item(*c.node);
        EXPECT_EQ(Summary(item), c.summary) << c.name;
        EXPECT_EQ(item.GetId(), c.id) << c.name;
    }
    const CZemItem item(*job.d1);
    EXPECT_EQ(item.GetSchedule().m_strName, "nightly");
    // The schedule comes from the source node and targets the source's GUID, not the
    // destination's.
    EXPECT_EQ(item.GetSchedule().m_strTargetGUID, job.source->GetGuid());
    // The point names are the node names, whatever the point held.
    EXPECT_EQ(job.source->GetPoint().GetName(), "point name");
    EXPECT_EQ(item.GetFromPoint().GetName(), "Reports");
}

TEST(ZemItemTest, IncompleteWhenEitherLocationIsBlank)
{
    // Blank means empty after trimming, so a path of spaces counts as blank. An FTP point's
    // location comes from its host, so an FTP source with a host but no path is complete.
    const struct {
        const char* name;
        CTansPoint from;
        CTansPoint to;
        bool incomplete;
    } cases[] = {
        {"both set", MakePoint(1, "/a/"), MakePoint(1, "/b/"), false},
        {"blank source", MakePoint(1, "  "), MakePoint(1, "/b/"), true},
        {"empty destination", MakePoint(1, "/a/"), MakePoint(1, ""), true},
        {"ftp source without host", MakeFtpPoint("", ""), MakePoint(1, "/b/"), true},
        {"ftp source with host", MakeFtpPoint("127.0.0.1", ""), MakePoint(1, "/b/"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZemItem(c.from, CTansform(), c.to).IsIncomplete(), c.incomplete) << c.name;
}

TEST(ZemItemTest, Titles)
{
    CTansform copy;
    copy.SetType(0x1);
    CTansform compress;
    compress.SetType(0x2 | 0x8);
    // A title is the kind text followed by the last name of the to location and of the from
    // location. A trailing slash is ignored, an FTP end shows host plus path, and with no kind the
    // title starts with a bare colon.
    const struct {
        const char* name;
        CTansPoint from;
        CTansform transform;
        CTansPoint to;
        const char* title;
    } cases[] = {
        {"local folders", MakePoint(1, "C:/Data/Reports/"), copy, MakePoint(1, "D:/Backup"),
            "Copy: To 'Backup' From 'Reports'"},
        {"ftp source shows host and path", MakeFtpPoint("127.0.0.1", "/pub/in/"), copy,
            MakePoint(5, "\\\\server\\share\\dir\\"),
            "Copy: To 'dir' From '127.0.0.1/pub/in/'"},
        {"ftp destination", MakePoint(2, "/srv/a.txt"), compress,
            MakeFtpPoint("127.0.0.1", "/"), "Compress: To '127.0.0.1/' From 'a.txt'"},
        {"no kind", MakePoint(1, ""), CTansform(), MakePoint(1, "/"), ": To '' From ''"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CZemItem(c.from, c.transform, c.to).GetTitle(), c.title) << c.name;
}

TEST(ZemItemTest, DescriptionByteForByte)
{
    CTansform transform;
    transform.SetType(0x2 | 0x8 | 0x10);
    transform.GetFilter().SetExcludeText("tmp");
    CZemItem item(MakePoint(1, "C:/Data/Reports/"), transform, MakePoint(2, "D:/Backup/a.zip"));
    // The description is the operation line, the source kind and path, the transform's description
    // ending in two spaces, and then the destination; each part ends with "\r\n".
    const std::string expected = "//  Operation.....Compress  //\r\n"
                                 "Source:.......Folder\r\n - C:/Data/Reports/\r\n"
                                 "      - How?:\r\n"
                                 "      - Compress\r\n"
                                 "      - Zip file name: 'Auto'\r\n"
                                 "      - Password Protected\r\n"
                                 "      - Exclude:......tmp  \r\n"
                                 "Destination:..File\r\n - D:/Backup/a.zip\r\n";
    EXPECT_EQ(item.GetDescription(), expected);

    CZemItems items;
    // The list joins item descriptions with each one followed by an empty line, and the None and
    // Email ends add no path line.
    items.AddTail(new CZemItem(item));
    items.AddTail(new CZemItem(MakePoint(0, ""), CTansform(), MakePoint(3, "")));
    EXPECT_EQ(items.GetDescription(),
        expected + "\r\n" + "//  Operation.....  //\r\nSource:.......None\r\n      - How?:  \r\n"
            + "Destination:..Email\r\n\r\n");
}

TEST(ZemItemTest, ListCopiesAreDeep)
{
    CZemItems items;
    items.SetName("ops");
    CZemItem* first = new CZemItem(MakePoint(1, "/a/"), CTansform(), MakePoint(1, "/b/"));
    first->SetId("{id}");
    first->SetDisabled(true);
    items.AddTail(first);
    CZemItems copy;
    // This placeholder must be gone after CopyFrom, which replaces the contents instead of
    // appending.
    copy.AddTail(new CZemItem());
    copy.CopyFrom(items);
    ASSERT_EQ(copy.GetCount(), 1u);
    EXPECT_EQ(copy.GetName(), "ops");
    // The head is a new object holding the same id, flag and points, so the copy is deep.
    EXPECT_NE(copy.GetHead(), first);
    EXPECT_EQ(copy.GetHead()->GetId(), "{id}");
    EXPECT_TRUE(copy.GetHead()->IsDisabled());
    EXPECT_EQ(copy.GetHead()->GetFromPoint().GetPath(), "/a/");
    // CreateElement yields a blank item, the same as a new CZemItem.
    std::unique_ptr<CZemItem> made(items.CreateElement());
    EXPECT_EQ(Summary(*made), "|||:|:|0|0");
}

} // namespace
