/*
 * Checks the logging pieces. CLogStatus builds one formatted status line from a status code,
 * category, depth and texts, and a copy of the record reaches message box listeners as a status
 * message. CLogFile is one process-wide log file that buffers appended text and writes it on Flush
 * or in large pieces. Because that state is static, the fixture closes the file, pins the clock
 * and time zone and turns logging on before each test, then undoes this afterwards. COSVersion
 * supplies the system description written into the start banner.
 */
#include "model/bus/Listener.h"
#include "model/log/LogDepth.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/OSVersion.h"
#include "platform/system/Clock.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// 2023-11-14 22:13:20 in UTC.
constexpr time_t kFixedTime = 1700000000;

class LogTest : public ::testing::Test {
protected:
    // Fixing the time zone and the clock makes every time text in the expected lines exact, and
    // closing first drops any file an earlier test left open in the shared log state.
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
        quillon::SetClockForTesting([] { return kFixedTime; });
        SetLogDepth(0);
        CLogFile::Close();
        CLogFile::EnableFromOptions("LOG", "LOG");
    }
    void TearDown() override
    {
        CLogFile::Close();
        // Clears the test clock so it does not carry over into tests outside this fixture.
        quillon::SetClockForTesting(nullptr);
        SetLogDepth(0);
    }
};

// Keeps a copy of every status message it receives.
class StatusCollector : public CListener {
public:
    // Registering in the constructor and removing in the destructor keeps the message box from
    // holding a pointer to a destroyed collector.
    StatusCollector() { CMsgBox::Instance().RegisterListener("StatusCollector", this); }
    ~StatusCollector() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        // Only status messages are kept, copied so the test can inspect them after OnMsg returns.
        if (msg->GetId() == MSG_STATUS)
            copies.push_back(std::make_unique<CMsg>(*msg));
    }
    std::vector<std::unique_ptr<CMsg>> copies;
};

TEST_F(LogTest, LineAtDepthTwoWithAFixedClock)
{
    SetLogDepth(2);
    StatusCollector collector;
    CLogStatus status;
    status.Report(CLogStatus::kBegin, "Sys", "Copy", "word", 0);
    // The line is the time text, the category padded to six characters, the depth marker (two
    // dashes for depth 2), the status name padded to sixteen, then both texts, each field followed
    // by one space.
    const std::string expected = std::string("11/14/23 22:13:20") + " " + "Sys   " + " " + "--"
        + " " + "BEGIN           " + " " + "Copy" + " " + "word" + " ";
    EXPECT_EQ(status.GetLine(), expected);
    EXPECT_EQ(status.GetTimeText(), "11/14/23 22:13:20");
    EXPECT_EQ(status.GetRecordTime(), kFixedTime);

    // The record travels as message 13 with a copy that outlives the sender's record.
    ASSERT_EQ(collector.copies.size(), 1u);
    const auto* sent = dynamic_cast<const CLogStatus*>(collector.copies[0]->GetPayload());
    ASSERT_NE(sent, nullptr);
    // The payload is a separate record, not the sender's own object.
    EXPECT_NE(sent, &status);
    EXPECT_EQ(sent->GetLine(), expected);
    {
        // Copying a message and then destroying the source checks that the copy owns its payload
        // instead of pointing into the source.
        auto original = std::make_unique<CMsg>(*collector.copies[0]);
        CMsg copy(*original);
        original.reset();
        const auto* kept = dynamic_cast<const CLogStatus*>(copy.GetPayload());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetLine(), expected);
    }
}

TEST_F(LogTest, LineShapesForFilesDepthsAndFlags)
{
    const std::string stamp = "11/14/23 22:13:20";
    CLogStatus status;

    // With no category given, ReportFile uses Sys; the line shows the file name padded with
    // spaces, then its full path.
    status.ReportFile(CLogStatus::kOk, "Copy file:", CFtpPath("/pub/in/report.txt"));
    EXPECT_EQ(status.GetCategory(), "Sys");
    EXPECT_EQ(status.GetLine(), stamp + " Sys     OK               Copy file: "
        + "report.txt                " + "/pub/in/report.txt ");

    // The has-file flag must be exactly 1 to show the file; the file stays from the last report.
    SetLogDepth(-3);
    status.Report(CLogStatus::kError, "Ftp", "ERROR:", "no route", 2);
    // A negative depth, like depth 0 above, leaves the depth marker empty, so five spaces follow
    // the category "Ftp".
    EXPECT_EQ(status.GetLine(), stamp + " Ftp     ERROR            ERROR: no route ");
    EXPECT_EQ(status.GetFile().GetPath(), "/pub/in/report.txt");

    SetLogDepth(1);
    status.Report(CLogStatus::kStart, "TR:", "Gathering Ftp info", "", 0);
    // Depth 1 gives a single dash; the empty second text still gets its trailing space, which
    // leaves two spaces at the end.
    EXPECT_EQ(status.GetLine(), stamp + " TR:    - START            Gathering Ftp info  ");
}

TEST_F(LogTest, StatusNames)
{
    const struct {
        int code;
        const char* name;
        const char* stored;
    } cases[] = {
        {0, "None", "NONE"}, {1, "RunJob", "RUNJOB"}, {2, "EndJob", "ENDJOB"},
        {3, "Begin", "BEGIN"}, {4, "End", "END"}, {5, "Start", "START"}, {6, "Done", "DONE"},
        {7, "OK", "OK"}, {8, "Excluded", "EXCLUDED"}, {9, "Source", "SOURCE"},
        {10, "Destination", "DESTINATION"}, {11, "Error", "ERROR"}, {12, "Status", "STATUS"},
        {13, "Sync", "SYNC"}, {14, "(int-ERROR)", "(INT-ERROR)"},
        {-1, "(int-ERROR)", "(INT-ERROR)"},
        {1000, "(int-ERROR)", "(INT-ERROR)"},
    };
    // Codes 0 to 13 have names; 14 and values outside the range, negative or large, fall back to
    // "(int-ERROR)", and a record stores its name in upper case.
    for (const auto& c : cases) {
        EXPECT_EQ(CLogStatus::GetStatusName(c.code), c.name) << c.code;
        CLogStatus status;
        status.Set(c.code, "Sys", "x", 0);
        EXPECT_EQ(status.GetStatusName(), c.stored) << c.code;
    }
}

TEST_F(LogTest, CopyAndReset)
{
    CLogStatus status;
    status.Report(CLogStatus::kSync, "Sys", "d", "m", 0);
    // Clone returns a base CObj pointer, so the cast confirms that the clone is really a
    // CLogStatus.
    std::unique_ptr<CObj> clone(status.Clone());
    auto* copy = dynamic_cast<CLogStatus*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLine(), status.GetLine());
    EXPECT_EQ(copy->GetStatusName(), "SYNC");
    // A clone with the same line still does not count as equal to its source.
    EXPECT_FALSE(copy->IsEqual(status));
    status.Reset();
    EXPECT_EQ(status.GetRecordTime(), 0);
    EXPECT_TRUE(status.GetLine().empty());
    EXPECT_TRUE(status.GetStatusName().empty());
    // Resetting the source leaves the clone's message text intact, so the clone holds its own
    // copy.
    EXPECT_EQ(copy->GetMessageText(), "m");
}

TEST_F(LogTest, EnableFromOptions)
{
    // The key matches a whole word, ignoring case, where spaces, slashes and dashes split words; a
    // longer word or a word that only contains the key does not match.
    const struct {
        const char* options;
        bool enabled;
    } cases[] = {
        {"LOG", true}, {"x/log", true}, {"-Log", true}, {"a b -c /LoG", true},
        {"LOGGING", false}, {"", false}, {"BLOG", false}, {"/-  -/", false},
    };
    // Each call replaces the previous state, so the last case leaves logging off until the next
    // SetUp turns it back on.
    for (const auto& c : cases) {
        CLogFile::EnableFromOptions(c.options, "LOG");
        EXPECT_EQ(CLogFile::IsEnabled(), c.enabled) << "'" << c.options << "'";
    }
}

TEST_F(LogTest, OpenRules)
{
    TempDir dir;
    const std::string path = dir.Str() + "/Parvelle_2023_11.log";
    const std::string other = dir.Str() + "/other.log";

    // Opening the same path again, or an empty path while a file is open, keeps the current file
    // and succeeds.
    EXPECT_TRUE(CLogFile::Open(path));
    EXPECT_TRUE(CLogFile::Open(path)) << "the same path again";
    EXPECT_TRUE(CLogFile::Open("")) << "an empty path while a file is open";
    EXPECT_EQ(CLogFile::GetPath(), path);
    EXPECT_TRUE(CLogFile::IsOpen());

    EXPECT_TRUE(CLogFile::Open(other)) << "another path closes the first";
    EXPECT_EQ(CLogFile::GetPath(), other);

    // A failed open leaves no file open and makes later opens fail until Close, which still
    // reports success.
    EXPECT_FALSE(CLogFile::Open(dir.Str() + "/missing/folder/x.log"));
    EXPECT_FALSE(CLogFile::IsOpen());
    EXPECT_FALSE(CLogFile::Open(path)) << "after a failed open, until Close";
    EXPECT_TRUE(CLogFile::Close());
    EXPECT_TRUE(CLogFile::Open(path));

    CLogFile::EnableFromOptions("", "LOG");
    CLogFile::Close();
    // With logging off, Open fails even for a path that worked before.
    EXPECT_FALSE(CLogFile::Open(path)) << "logging off";
}

TEST_F(LogTest, EmptyPathWithNothingOpenUsesTheProgramNameInTheCurrentFolder)
{
    TempDir dir;
    // The result and path are captured before changing back, and the checks run only after the old
    // folder is restored.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.Str().c_str()), 0);
    const bool opened = CLogFile::Open("");
    const std::string path = CLogFile::GetPath();
    CLogFile::Close();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(opened);
    // program_invocation_short_name is the GNU C library's name of the running program without its
    // folder.
    EXPECT_EQ(path, dir.Str() + "/" + program_invocation_short_name + ".log");
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(LogTest, BannerBytes)
{
    TempDir dir;
    const std::string path = dir.Str() + "/banner.log";
    // The earlier line checks that Open appends to an existing file instead of truncating it.
    WriteTextFile(path, "earlier line\r\n");
    ASSERT_TRUE(CLogFile::Open(path));
    EXPECT_TRUE(CLogFile::LogAppStart(""));
    CLogFile::Append("line one\r\n");
    EXPECT_TRUE(CLogFile::Flush());
    EXPECT_TRUE(CLogFile::LogAppExit("bye"));
    EXPECT_TRUE(CLogFile::Close());

    // The banner stamp has a four-digit year and single quotes, unlike the two-digit year in
    // status lines.
    const std::string stamp = "'11/14/2023 22:13:20'";
    std::string os = COSVersion().GetDescription();
    // Pads the description to fifty characters; std::max keeps a longer description at full
    // length.
    os.resize(std::max<size_t>(os.size(), 50), ' ');
    // Start and exit lines put two spaces after the stamp and pad their text to fifty characters
    // ("bye" plus 47 spaces), and the exit adds an empty line.
    const std::string expected = "earlier line\r\n"
        "==Start App : " + stamp + "  " + std::string(50, ' ') + "\r\n"
        "=OS=       :   " + os + "\r\n"
        "line one\r\n"
        "==Exit App : " + stamp + "  bye" + std::string(47, ' ') + "\r\n"
        "\r\n";
    EXPECT_EQ(ReadTextFile(path), expected);
    EXPECT_EQ(CLogFile::GetTimeStamp(), stamp);
}

TEST_F(LogTest, PendingTextNeverOutlivesAFlushWithoutAFile)
{
    TempDir dir;
    const std::string path = dir.Str() + "/pending.log";
    // With no file open, appended and flushed text is dropped, not held for a later Open.
    CLogFile::Append("dropped\r\n");
    EXPECT_TRUE(CLogFile::Flush("also dropped\r\n")); // no file open, as in the tray program
    EXPECT_TRUE(CLogFile::LogAppStart("x"));           // no banner without a file
    ASSERT_TRUE(CLogFile::Open(path));
    CLogFile::Append("kept\r\n");
    // Append only buffers; the next Flush writes its argument after the buffered text.
    EXPECT_EQ(ReadTextFile(path), "") << "Append alone writes nothing";
    CLogFile::Flush("too\r\n");
    EXPECT_EQ(ReadTextFile(path), "kept\r\ntoo\r\n");

    CLogFile::EnableFromOptions("", "LOG"); // off while open: the buffer is dropped
    CLogFile::Flush("not written\r\n");
    CLogFile::EnableFromOptions("LOG", "LOG");
    CLogFile::Flush();
    // The flush after turning logging back on writes nothing, so the buffer was emptied while
    // logging was off.
    EXPECT_EQ(ReadTextFile(path), "kept\r\ntoo\r\n");
}

TEST_F(LogTest, WriteErrorsAreCountedNotThrown)
{
    // On Linux, /dev/full opens normally, but every write fails for lack of space, which drives
    // the write error path.
    ASSERT_TRUE(CLogFile::Open("/dev/full"));
    const int before = CLogFile::GetWriteErrorCount();
    EXPECT_FALSE(CLogFile::Flush("line\r\n"));
    EXPECT_FALSE(CLogFile::LogAppExit(""));
    // Flush and LogAppExit must each add at least one to the error count.
    EXPECT_GE(CLogFile::GetWriteErrorCount(), before + 2);
    EXPECT_NO_THROW(CLogFile::Close());
}

TEST_F(LogTest, ManyLinesBetweenFlushesReachTheFileInWholePiecesOfAbout64KiB)
{
    TempDir dir;
    const std::string path = dir.Str() + "/many.log";
    ASSERT_TRUE(CLogFile::Open(path));
    constexpr size_t kPiece = 64 * 1024;
    std::string expected;
    std::vector<size_t> sizes; // the file's size each time it grew
    // The longest line is 7 + 4 + 1 + 136 + 2 = 150 bytes with its CRLF, so a piece can pass 64
    // KiB by less than one line, inside the 200-byte margin checked below.
    for (int i = 0; i < 3000; ++i) {
        // Lines of different lengths, so the pieces do not end on a round size.
        const std::string line = "+ file " + std::to_string(i) + " " + std::string(40 + i % 97, 'x');
        CLogFile::AppendLine(line);
        expected += line + "\r\n";
        const size_t size = std::filesystem::file_size(path);
        // The file is read again only when it grew, and each growth must end exactly at the line
        // just added, so no piece splits a line.
        if (size != (sizes.empty() ? 0 : sizes.back())) {
            const std::string written = ReadTextFile(path);
            sizes.push_back(written.size());
            ASSERT_EQ(written, expected.substr(0, written.size())) << "line " << i;
            ASSERT_EQ(written.size(), expected.size()) << "a piece ends with the line just appended";
        }
    }
    ASSERT_GE(sizes.size(), 3u) << "about 300 KiB of lines without a flush";
    size_t before = 0;
    // Each difference between successive sizes is one written piece.
    for (const size_t size : sizes) {
        EXPECT_GE(size - before, kPiece);
        EXPECT_LT(size - before, kPiece + 200);
        before = size;
    }
    // The last flush writes the remainder that never reached a full piece.
    EXPECT_TRUE(CLogFile::Flush());
    EXPECT_EQ(ReadTextFile(path), expected);
}

TEST_F(LogTest, AFullDiskDropsThePiecesAndCountsThem)
{
    ASSERT_TRUE(CLogFile::Open("/dev/full"));
    const int before = CLogFile::GetWriteErrorCount();
    // 2000 lines of 102 bytes make 204000 bytes, past three 64 KiB thresholds at 196608 bytes, so
    // several pieces fail to write, and none of them may throw.
    for (int i = 0; i < 2000; ++i)
        EXPECT_NO_THROW(CLogFile::AppendLine(std::string(100, 'x')));
    EXPECT_GE(CLogFile::GetWriteErrorCount(), before + 2);
    EXPECT_NO_THROW(CLogFile::Close());
}

TEST(OSVersionTest, DescriptionFromKernelAndOsRelease)
{
    const std::string system = "Linux 6.1.0-18-amd64 x86_64";
    // Describe takes the system text and the text of an os-release file. The cases show that
    // PRETTY_NAME wins over NAME, and that quotes of either kind are removed with backslash
    // escapes resolved. NAME and VERSION are joined when PRETTY_NAME is missing, and the system
    // text goes in parentheses only when both parts exist.
    const struct {
        const char* name;
        std::string system;
        const char* osRelease;
        const char* description;
    } cases[] = {
        {"pretty name", system,
            "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
            "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)"},
        {"single quotes", system, "PRETTY_NAME='A \"B\"'\n",
            "A \"B\" (Linux 6.1.0-18-amd64 x86_64)"},
        {"escaped quote", system, "PRETTY_NAME=\"A \\\"B\\\"\"\n",
            "A \"B\" (Linux 6.1.0-18-amd64 x86_64)"},
        {"name and version", system, "NAME=Fedora\nVERSION=\"39 (Workstation)\"\n",
            "Fedora 39 (Workstation) (Linux 6.1.0-18-amd64 x86_64)"},
        {"no os-release", system, "", "Linux 6.1.0-18-amd64 x86_64"},
        {"no uname", "", "PRETTY_NAME=Alpine\n", "Alpine"},
        {"nothing", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COSVersion::Describe(c.system, c.osRelease), c.description) << c.name;
    // The description of the running system must not be empty.
    EXPECT_FALSE(COSVersion().GetDescription().empty());
}

} // namespace
