// Archives of every shape read back by four readers we did not write: Info-ZIP's unzip, 7-Zip,
// libarchive's bsdtar and Python's zipfile, with and without a password.

#include "engine/run/DataFile.h"
#include "engine/zip/ZipArchive.h"
#include "tests/engine/local/FileFixtures.h"
#include "tests/engine/zip/ZipReaders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>

namespace {

using Lines = std::vector<std::string>;

constexpr time_t kPackTime = 1614834368;
const char* const kPasswords[] = {"", "Geheim Ü 1"};

std::string Text(size_t lines)
{
    std::string text;
    for (size_t line = 0; line < lines; ++line)
        text += "line " + std::to_string(line) + " of a text that packs well\n";
    return text;
}

// The bytes in blocks of the size the block copy uses; the expected size as the listing gives it.
void AddEntry(CZipArchive& zip, const std::string& name, const std::string& bytes)
{
    CZipFileHeader header;
    header.SetFileName(name);
    header.SetSystemAttr(S_IFREG | 0644);
    header.SetTime(kPackTime);
    header.SetExpectedSize(bytes.size());
    zip.OpenNewFile(header);
    for (size_t at = 0; at < bytes.size(); at += kCopyBlockBytes)
        zip.WriteNewFile(bytes.data() + at, std::min(kCopyBlockBytes, bytes.size() - at));
    zip.CloseNewFile();
}

std::string Summary(const CommandResult& result)
{
    const Lines lines = LinesStartingWith(result.output, "summary ");
    return lines.size() == 1 ? lines[0] : "no summary: " + result.output;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ZipReadBackTest : public ::testing::Test {
protected:
    fs::path Target() const { return dir.Path() / "x.zip"; }

    // Every reader opens the archive with the password and finds every entry whole; a wrong
    // password opens none of the entries that hold data.
    void ExpectReadBack(const std::string& password, const std::map<std::string, std::string>& files,
        const std::vector<std::string>& pythonFlags, const std::map<std::string, fs::path>& contents,
        bool withInfo = true)
    {
        const std::string count = std::to_string(files.size());
        const CommandResult unzip = UnzipTest(Target(), password);
        EXPECT_EQ(unzip.exitCode, 0) << unzip.output.substr(0, 4000);
        EXPECT_NE(unzip.output.find("No errors detected"), std::string::npos) << unzip.output.substr(0, 4000);
        const CommandResult sevenZip = SevenZipTest(Target(), password);
        EXPECT_EQ(sevenZip.exitCode, 0) << sevenZip.output.substr(0, 4000);
        EXPECT_NE(sevenZip.output.find("Everything is Ok"), std::string::npos) << sevenZip.output.substr(0, 4000);
        if (password.empty()) {
            const CommandResult bsdtar = BsdtarList(Target());
            EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.output.substr(0, 4000);
            EXPECT_EQ(quillon::SplitLines(bsdtar.output).size(), files.size()) << bsdtar.output.substr(0, 4000);
        }
        const CommandResult python = PythonZipCheck(Target(), password, contents, pythonFlags);
        EXPECT_EQ(python.exitCode, 0) << python.output.substr(0, 4000);
        EXPECT_EQ(Summary(python),
            "summary entries=" + count + " same=" + count + " crc_ok=" + count + " level1=" + count + " refused=0 zip64=0");

        // Small entries carry no Zip64 field and need no more than version 2.0 of a reader.
        const CommandResult info = withInfo ? ZipInfo(Target()) : CommandResult {};
        EXPECT_EQ(Count(info.output, "64-bit"), 0u) << info.output.substr(0, 4000);
        if (withInfo) {
            EXPECT_EQ(Count(info.output, "minimum software version required to extract:   2.0"), files.size())
                << info.output.substr(0, 4000);
            EXPECT_EQ(Count(info.output, "file security status:                           encrypted"),
                password.empty() ? 0 : files.size());
        }

        if (!password.empty()) {
            EXPECT_NE(UnzipTest(Target(), password + "x").exitCode, 0);
            size_t empty = 0;
            for (const auto& [name, bytes] : files)
                empty += bytes.empty();
            // One check byte in 256 lets a wrong password through to an empty entry, which then
            // reads back whole; no entry with data does.
            const CommandResult wrong = PythonZipCheck(Target(), password + "x", contents, pythonFlags);
            std::smatch same;
            const std::string summary = Summary(wrong);
            ASSERT_TRUE(std::regex_search(summary, same, std::regex(" same=(\\d+)"))) << summary;
            EXPECT_LE(std::stoul(same[1]), empty) << summary;
        }
    }

    TempDir dir;
    FileLayerReset reset;
};

// Empty entries (encrypted ones carry their 12-byte header all the same), names outside ASCII, a
// single file, and entries large enough to stream through the packer.
TEST_F(ZipReadBackTest, EveryShapeOpensInEveryReader)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
    };
    const Case cases[] = {
        {"empty files", {{"empty", ""}, {"sub/also empty", ""}, {"sub/a.txt", "alpha\n"}}},
        {"names outside ASCII", {{"Grüße/ü.txt", "grüße\n"}, {"日本/ファイル.txt", Text(10)}, {"ok.txt", "ok"}}},
        {"a single file", {{"only.txt", Text(3000)}}},
        {"streamed entries",
            {{"random.bin", Bytes(3 << 20, 5)}, {"text.txt", Text(60000)}, {"between.txt", "small"},
                {"exact.bin", Bytes(1 << 20, 6)}}},
    };
    for (const Case& c : cases) {
        for (const std::string password : kPasswords) {
            SCOPED_TRACE(std::string(c.name) + (password.empty() ? "" : ", with a password"));
            const fs::path src = dir.Path() / "src";
            fs::remove_all(src);
            std::map<std::string, fs::path> contents;
            CZipArchive zip;
            zip.Create(Target().string());
            if (!password.empty())
                zip.SetPassword(password);
            for (const auto& [name, bytes] : c.files) {
                contents[name] = src / name;
                WriteTextFile(src / name, bytes);
                AddEntry(zip, name, bytes);
            }
            zip.Close();
            EXPECT_EQ(FolderEntries(dir.Path()), (Lines{"src", "x.zip"}));
            ExpectReadBack(password, c.files, {}, contents);
        }
    }
}

// More entries than the classic end record counts: the archive ends with Zip64 end records, its
// entries have none of their own. Plain and encrypted are tests of their own: each reads 70,000
// entries several times.
class ManyEntriesTest : public ZipReadBackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ManyEntriesTest, SeventyThousandEntries)
{
    const std::string password = GetParam();
    std::map<std::string, std::string> files;
    for (int i = 0; i < 70000; ++i) {
        const std::string name = "d" + std::to_string(i / 1000) + "/f" + std::to_string(i) + ".txt";
        files[name] = name;
    }
    CZipArchive zip;
    zip.Create(Target().string());
    if (!password.empty())
        zip.SetPassword(password);
    for (const auto& [name, bytes] : files)
        AddEntry(zip, name, bytes);
    zip.Close();
    std::ifstream in(Target(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("PK\x06\x06", 4)), std::string::npos) << "the Zip64 end record";
    EXPECT_NE(bytes.find(std::string("PK\x06\x07", 4)), std::string::npos) << "its locator";
    // zipinfo -v would print some hundred megabytes here.
    ExpectReadBack(password, files, {"--content-is-name", "--quiet"}, {}, false);
}

INSTANTIATE_TEST_SUITE_P(Passwords, ManyEntriesTest, ::testing::ValuesIn(kPasswords),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param).empty() ? "Plain" : "Encrypted"; });

} // namespace
