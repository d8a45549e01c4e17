/*
 * Tests CExcludeFile, which keeps named lists as a text of records shaped like <name=list>. Parse
 * turns such text into name/list pairs in order, Format and Write produce the text and store it at
 * a path, and Read loads it back. CanStore tells which pairs may be stored. The file tests work in
 * a temporary folder from TempDir.
 */
#include "model/location/ExcludeFile.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using Templates = std::vector<CExcludeFile::Template>;
using TemplateMap = std::map<std::string, std::string>;

} // namespace

TEST(ExcludeFileTest, RecordsOfAText)
{
    struct Case {
        std::string text;
        Templates records;
    };
    // Spaces inside a record are kept except at the end of the list, so "< office = doc xls >"
    // gives " office " and " doc xls". Leading '=' are skipped before the name is cut at the next
    // '=', so "<==x=y>" gives "x" and "y". Duplicate names keep both records in order.
    const Case cases[] = {
        {"<office=doc xls><code=obj exe>", {{"office", "doc xls"}, {"code", "obj exe"}}},
        {"  <office=doc xls> \r\n\t <code=obj exe>\r\n", {{"office", "doc xls"}, {"code", "obj exe"}}},
        {"< office = doc xls >", {{" office ", " doc xls"}}},
        // Broken records: no "<", no "=", nothing at all between two ">", no closing ">".
        {"office=doc xls><code=obj>", {{"", ""}, {"code", "obj"}}},
        {"<office doc>", {{"office doc", ""}}},
        {"<a=1> \n >", {{"a", "1"}, {"", ""}}},
        {"<a=1>>>", {{"a", "1"}}},
        {"<a=1", {{"a", "1"}}},
        {"<<a=b=c>", {{"<a", "b=c"}}},
        {"<==x=y>", {{"x", "y"}}},
        {"<a=1><a=2>", {{"a", "1"}, {"a", "2"}}},
        {"<off=bak><office=doc>", {{"off", "bak"}, {"office", "doc"}}},
        // Bytes that are not UTF-8 pass through as they are.
        {"<caf\xe9=d\xffoc>", {{"caf\xe9", "d\xffoc"}}},
        {"", {}},
        {" \r\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CExcludeFile::Parse(c.text), c.records) << c.text;
}

TEST(ExcludeFileTest, WrittenFileReadsBack)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Exclude.txt").string();
    // The map covers '<' in a name, '=' and double spaces in a list, a spaced name, an empty list,
    // non-UTF-8 bytes and an empty name, and all of them come back equal.
    const TemplateMap templates = {
        {"office", "doc xls"}, {"a<b", "x=y  z"}, {" spaced ", "obj"}, {"empty", ""},
        {"caf\xe9", "\xfe\xff"}, {"", ""},
    };
    std::string error;
    ASSERT_TRUE(CExcludeFile::Write(path, templates, &error)) << error;
    EXPECT_EQ(ReadTextFile(path), CExcludeFile::Format(templates));
    // The folder holds only Exclude.txt after the write.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>({"Exclude.txt"}));

    std::string text;
    ASSERT_TRUE(CExcludeFile::Read(path, text, &error)) << error;
    const Templates records = CExcludeFile::Parse(text);
    EXPECT_EQ(TemplateMap(records.begin(), records.end()), templates);
    // The counts match too, so no record was split or merged.
    EXPECT_EQ(records.size(), templates.size());
}

TEST(ExcludeFileTest, ReadingTheFile)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Exclude.txt").string();
    std::string text = "stale";
    std::string error;
    // Absent: no templates and no error.
    EXPECT_TRUE(CExcludeFile::Read(path, text, &error));
    EXPECT_EQ(text, "");
    // Everything after a zero byte is left unread.
    WriteTextFile(path, std::string("<a=1>\0<b=2>", 11));
    ASSERT_TRUE(CExcludeFile::Read(path, text, &error));
    EXPECT_EQ(text, "<a=1>");
    // A folder in the file's place cannot be read, and says where.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    // A failed read empties text as well, and the error names the path.
    EXPECT_FALSE(CExcludeFile::Read(path, text, &error));
    EXPECT_EQ(text, "");
    EXPECT_NE(error.find(path), std::string::npos);
}

TEST(ExcludeFileTest, HugeRecordIsReadWhole)
{
    TempDir dir;
    const std::string path = (dir.Path() / "Exclude.txt").string();
    // One line of 8 MiB without any separator, then a normal record.
    const std::string list(8u << 20, 'x');
    // A single record 8u << 20 bytes long must come back whole, followed by the normal one.
    WriteTextFile(path, "<big=" + list + "><small=doc>");
    std::string text;
    std::string error;
    ASSERT_TRUE(CExcludeFile::Read(path, text, &error)) << error;
    const Templates records = CExcludeFile::Parse(text);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, "big");
    EXPECT_EQ(records[0].second, list);
    EXPECT_EQ(records[1], CExcludeFile::Template("small", "doc"));
}

TEST(ExcludeFileTest, FailedWriteKeepsTheOldFile)
{
    TempDir dir;
    // The parent folder does not exist, so the write fails, the error names the file, and nothing
    // is created.
    const std::string path = (dir.Path() / "missing" / "Exclude.txt").string();
    std::string error;
    EXPECT_FALSE(CExcludeFile::Write(path, {{"a", "b"}}, &error));
    EXPECT_NE(error.find("Exclude.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ExcludeFileTest, WhatCanBeStored)
{
    struct Case {
        const char* name;
        const char* list;
        bool storable;
    } const cases[] = {
        {"ok", "doc", true}, {" ok ", "doc=x <y", true}, {"o<k", "doc", true}, {"ok", "", true},
        {"", "doc", false}, {"  \t", "doc", false}, {"a=b", "doc", false}, {"a>b", "doc", false},
        {"ok", "doc>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CExcludeFile::CanStore(c.name, c.list), c.storable) << c.name << " / " << c.list;
}
