// The file bar during one file of more than 2 GiB that goes through the run's block copy: up to an
// FTP site, down from one, and into an archive. The bar must stand for the whole file and fill as
// its bytes move, as it does for a local copy; the run is stopped once it shows a sixteenth.
// The file is sparse: it costs no disk, and reads fast.

#include "engine/run/RunState.h"
#include "engine/run/TransferErrors.h"
#include "model/bus/Listener.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "tests/engine/ftp/FtpTransferFixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Past the 31 bits a bar's value holds, short of 32.
constexpr uint64_t kLargeFile = (uint64_t(3) << 30) + 12345;

// A file of that many bytes that holds none on disk.
void MakeSparseFile(const fs::path& path, uint64_t size)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

// Notes the file bar's range and the values it is set to, and asks the run to stop once the bar
// shows a sixteenth of its range; a bar that never gets there stops the run after many values.
class FileBarWatch : public CListener {
public:
    FileBarWatch() { CMsgBox::Instance().RegisterListener("FileBarWatch", this); }
    ~FileBarWatch() override { CMsgBox::Instance().Remove(this); }
    FileBarWatch(const FileBarWatch&) = delete;
    FileBarWatch& operator=(const FileBarWatch&) = delete;

    void OnMsg(CMsg* msg) override
    {
        if (msg->GetId() != MSG_PROGRESS || msg->GetC().GetInt() != PROGRESS_BAR_FILE)
            return;
        if (msg->GetCode() == PROGRESS_RANGE) {
            ranges.push_back(msg->GetB().GetInt());
        } else if (msg->GetCode() == PROGRESS_POSITION) {
            const int value = msg->GetA().GetInt();
            values.push_back(value);
            const bool shown = !ranges.empty() && ranges.back() > 0 && value >= ranges.back() / 16;
            if (shown || values.size() >= 8000)
                RunState::StopRequested.store(true);
        }
    }

    std::vector<int> ranges;
    std::vector<int> values;
};

using LargeFileProgressTest = FtpTransferTest;

TEST_F(LargeFileProgressTest, TheFileBarFillsWithTheBytesOfOneLargeFile)
{
    FtpServerFixture& server = StartServer();
    MakeSparseFile(LocalPath("up/large.bin"), kLargeFile);
    MakeSparseFile(server.Root() / "pub" / "large.bin", kLargeFile);
    fs::create_directories(LocalPath("down"));
    struct Case {
        const char* name;
        CZemItem item;
    };
    const Case cases[] = {
        {"FTP upload", Operation(Point(CTansPoint::kFolder, Local("up/")), Site(server, "/in/"))},
        {"FTP download", Operation(Site(server, "/pub/"), Point(CTansPoint::kFolder, Local("down/")))},
        {"archive entry", Operation(Point(CTansPoint::kFolder, Local("up/")), Point(CTansPoint::kFolder, Local("up.zip")),
                              CTansform::kCompress)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunState::ResetForRun();
        FileBarWatch bar;
        Run({c.item});

        ASSERT_FALSE(bar.ranges.empty());
        const int range = bar.ranges.back();
        EXPECT_GT(range, 0) << "the bar's range stands for no file";
        EXPECT_TRUE(std::is_sorted(bar.values.begin(), bar.values.end()));
        const auto rising = std::unique(bar.values.begin(), bar.values.end()) - bar.values.begin();
        EXPECT_GE(rising, 3) << "the bar moved " << rising << " times";
        EXPECT_TRUE(std::all_of(bar.values.begin(), bar.values.end(), [&](int v) { return v > 0 && v <= range; }));
        // Stopped where the bar showed a sixteenth of the file.
        ASSERT_FALSE(bar.values.empty());
        EXPECT_GE(bar.values.back(), range / 16);
        EXPECT_EQ(RunState::LastErrorCode, kErrAbortedByUser);
    }
    // Nothing of the cut-off files stays, nor the folders the runs made for them: in/ and in/up/ on
    // the server, down/pub/ here.
    for (const fs::path& folder : {server.Root(), m_dir.Path()}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() != "large.bin")
                ADD_FAILURE() << entry.path();
        }
    }
    EXPECT_FALSE(fs::exists(server.Root() / "in"));
    EXPECT_FALSE(fs::exists(LocalPath("down/pub")));
}

} // namespace
