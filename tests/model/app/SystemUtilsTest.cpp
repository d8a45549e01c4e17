/*
 * Tests the SystemUtils helpers: folders taken from the environment, FileExists, and the message
 * boxes. The boxes go either to a quillon::CRecordingUi, which records each box and answers from a
 * queue, or, with no recorder, to a console default that prints to stderr and never answers Yes.
 * Other tests cover ShowTextInNotepad, which writes text to Info.txt in a private runtime folder
 * and then starts a viewer. CViewerRecorder takes the viewer's place and records what lay on disk
 * at that moment. Tests that change TMPDIR, the file-size limit or the SIGXFSZ handler set them
 * back before their last checks.
 */
#include "model/app/SystemUtils.h"
#include "platform/desktop/KnownFolders.h"
#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the viewer would have found when it was started.
struct Launch {
    std::string path;
    std::string content;
    // Permission bits of the path itself, read with lstat, so a link would not report its target's
    // mode.
    unsigned mode = 0;
    // Whether this process still held a descriptor on the file when the viewer would start.
    bool stillOpen = false;
};

// Each entry under /proc/self/fd is a link to an open file. The error_code overload keeps entries
// that vanish during the walk, such as the iterator's own descriptor, from throwing.
bool OpenInThisProcess(const fs::path& file)
{
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) == file && !error)
            return true;
    }
    return false;
}

// Replaces the viewer for one test with a recorder that looks at the file the moment the viewer
// would start.
class CViewerRecorder {
public:
    CViewerRecorder()
    {
        // The launcher captures this, so the recorder must outlive every launch; copying is
        // deleted so the captured pointer cannot refer to a stale copy.
        quillon::SetViewerLauncher([this](const std::string& path) {
            Launch launch;
            launch.path = path;
            // Read inside the launcher, so the content is exactly what was on disk when the viewer
            // would have started.
            launch.content = ReadTextFile(path);
            struct stat info {};
            if (lstat(path.c_str(), &info) == 0)
                launch.mode = info.st_mode & 07777;
            launch.stillOpen = OpenInThisProcess(path);
            launches.push_back(launch);
            // Reports the viewer as started, so the code under test goes on as after a real
            // launch.
            return true;
        });
    }
    // Clears the launcher so no later call reaches a destroyed recorder.
    ~CViewerRecorder() { quillon::SetViewerLauncher(nullptr); }
    CViewerRecorder(const CViewerRecorder&) = delete;
    CViewerRecorder& operator=(const CViewerRecorder&) = delete;

    std::vector<Launch> launches;
};

TEST(SystemUtilsTest, FoldersComeFromTheEnvironment)
{
    TempHome home;
    // Under TempHome the temp folder ends with "/", while the other folders do not.
    EXPECT_EQ(GetTempFolder(), (home.Path() / "tmp").string() + "/");
    EXPECT_EQ(GetPersonalFolder(), (home.Home() / "Documents").string());
    EXPECT_EQ(GetAppDataRoot(), (home.Home() / ".local/share").string());

    // A TMPDIR that is only "/" or already ends with "/" is returned unchanged, and without TMPDIR
    // the folder is "/tmp/".
    setenv("TMPDIR", "/", 1);
    EXPECT_EQ(GetTempFolder(), "/");
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(GetTempFolder(), "/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempFolder(), "/tmp/");
}

TEST(SystemUtilsTest, FileExistsOnlyForEntriesThatAreNoFolder)
{
    TempDir dir;
    const fs::path file = dir.Path() / "file.txt";
    WriteTextFile(file, "x");
    fs::create_directory(dir.Path() / "folder");
    // Links are followed: one to a file counts, while one to a folder or to nothing does not, and
    // a FIFO counts as a file.
    fs::create_symlink(file, dir.Path() / "link-to-file");
    fs::create_directory_symlink(dir.Path() / "folder", dir.Path() / "link-to-folder");
    fs::create_symlink(dir.Path() / "gone", dir.Path() / "dangling");
    ASSERT_EQ(mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);

    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {file.string(), true},
        {(dir.Path() / "link-to-file").string(), true},
        {(dir.Path() / "fifo").string(), true},
        {(dir.Path() / "folder").string(), false},
        {(dir.Path() / "link-to-folder").string(), false},
        {(dir.Path() / "dangling").string(), false},
        {(dir.Path() / "missing").string(), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileExists(c.path), c.exists) << c.path;
}

TEST(SystemUtilsTest, BoxesCarryTheirFixedCaptions)
{
    quillon::CRecordingUi ui;
    // One queued Yes: the first question takes it, and the second finds the queue empty and gets
    // Cancel.
    ui.answers = {quillon::kIdYes};
    ErrorBox("disk full");
    EXPECT_EQ(ConfirmBox("Run now?"), quillon::kIdYes);
    EXPECT_EQ(ConfirmBox("Delete?", "Run confirmation"), quillon::kIdCancel); // queue is empty
    WarningBox(nullptr, "careful");
    WarningBox(nullptr, "careful", "Entry is Missing");

    const std::vector<std::vector<std::string>> expected = {
        {"error", "disk full", "Error"},
        {"confirm", "Run now?", "Confirmation"},
        {"confirm", "Delete?", "Run confirmation"},
        {"warning", "careful", "Warning"},
        {"warning", "careful", "Entry is Missing"},
    };
    ASSERT_EQ(ui.boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ui.boxes[i].kind, expected[i][0]) << "box " << i;
        EXPECT_EQ(ui.boxes[i].text, expected[i][1]) << "box " << i;
        EXPECT_EQ(ui.boxes[i].caption, expected[i][2]) << "box " << i;
    }

    // PumpMessages reports true until the recorder is asked to quit, and the recorder counts both
    // calls.
    EXPECT_TRUE(PumpMessages());
    ui.quitRequested = true;
    EXPECT_FALSE(PumpMessages());
    EXPECT_EQ(ui.pumps, 2);
}

TEST(SystemUtilsTest, OwnedBoxesKeepTheirOwnerAndDefaultCaptions)
{
    quillon::CRecordingUi ui;
    // Only the address of window matters: it serves as a distinct owner to compare.
    int window = 0;
    ui.answers = {quillon::kIdNo};
    InfoBox(&window, "Select folder first");
    InfoBox(nullptr, "tested", "Success");
    ErrorBox(&window, "cannot connect");
    // An OK box takes no answer from the queue; the question after it does.
    EXPECT_EQ(quillon::Ui().MessageBox(nullptr, "Please enter an integer.", "Korvath",
                  quillon::kBoxOk, quillon::kIconWarning), quillon::kIdOk);
    EXPECT_EQ(quillon::Ui().MessageBox(&window, "Are you sure?", "Run confirmation",
                  quillon::kBoxYesNoCancel, quillon::kIconQuestion), quillon::kIdNo);
    EXPECT_EQ(quillon::Ui().MessageBox(nullptr, "Again?", "Run confirmation", quillon::kBoxYesNo,
                  quillon::kIconQuestion), quillon::kIdNo); // queue is empty: No, never Yes

    const struct {
        const char* kind;
        void* owner;
        const char* text;
        const char* caption;
        quillon::BoxButtons buttons;
        quillon::BoxIcon icon;
    } expected[] = {
        {"info", &window, "Select folder first", "Message", quillon::kBoxOk, quillon::kIconNone},
        {"info", nullptr, "tested", "Success", quillon::kBoxOk, quillon::kIconNone},
        {"error", &window, "cannot connect", "Error", quillon::kBoxOk, quillon::kIconError},
        {"box", nullptr, "Please enter an integer.", "Korvath", quillon::kBoxOk, quillon::kIconWarning},
        {"box", &window, "Are you sure?", "Run confirmation", quillon::kBoxYesNoCancel,
            quillon::kIconQuestion},
        {"box", nullptr, "Again?", "Run confirmation", quillon::kBoxYesNo, quillon::kIconQuestion},
    };
    ASSERT_EQ(ui.boxes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& box = ui.boxes[i];
        EXPECT_EQ(box.kind, expected[i].kind) << "box " << i;
        EXPECT_EQ(box.owner, expected[i].owner) << "box " << i;
        EXPECT_EQ(box.text, expected[i].text) << "box " << i;
        EXPECT_EQ(box.caption, expected[i].caption) << "box " << i;
        EXPECT_EQ(box.buttons, expected[i].buttons) << "box " << i;
        EXPECT_EQ(box.icon, expected[i].icon) << "box " << i;
    }
}

TEST(SystemUtilsTest, ConsoleDefaultNeverAnswersYes)
{
    // No recorder exists in this test, so every box goes to the console default; the Yes/No
    // question gets No, OK/Cancel gets Cancel, and an OK box gets OK.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ConfirmBox("Overwrite everything?"), quillon::kIdCancel);
    ErrorBox("no database");
    WarningBox(nullptr, "odd entry");
    InfoBox(nullptr, "all done");
    EXPECT_EQ(quillon::Ui().MessageBox(nullptr, "Leave?", "Save data", quillon::kBoxYesNo,
                  quillon::kIconQuestion), quillon::kIdNo);
    EXPECT_EQ(quillon::Ui().MessageBox(nullptr, "Go on?", "Run confirmation",
                  quillon::kBoxOkCancel, quillon::kIconNone), quillon::kIdCancel);
    EXPECT_EQ(quillon::Ui().MessageBox(nullptr, "Stopped.", "Korvath", quillon::kBoxOk,
                  quillon::kIconWarning), quillon::kIdOk);
    EXPECT_TRUE(PumpMessages());
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("Confirmation: Overwrite everything?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Error: no database"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Warning: odd entry"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Message: all done"), std::string::npos) << shown;
    // Questions are printed with the answer taken for lack of a user.
    EXPECT_NE(shown.find("Save data: Leave? (no one to answer: No)"), std::string::npos) << shown;
}

TEST(SystemUtilsTest, InfoTextIsWrittenWholeAndClosedBeforeTheViewerStarts)
{
    TempHome home;
    // One MiB with a line end every 1000 bytes from offset 100; those where i % 3000 == 100 are
    // CR, e.g. 100 and 3100, while 1100 and 2100 are LF. bigExpected turns each CR into a space.
    std::string big(1 << 20, 'x');
    for (size_t i = 100; i < big.size(); i += 1000)
        big[i] = (i % 3000 == 100) ? '\r' : '\n';
    std::string bigExpected = big;
    for (char& c : bigExpected)
        if (c == '\r')
            c = ' ';

    // Each CR becomes a space and LF stays, so CR LF becomes " \n"; NUL and high bytes pass
    // through and the length is kept.
    const struct {
        const char* name;
        std::string text;
        std::string written;
    } cases[] = {
        {"CR LF lines", "Errors: 1\r\nSkipped: 0\r\n", "Errors: 1 \nSkipped: 0 \n"},
        {"lone CR and LF", "a\rb\nc\r\r", "a b\nc  "},
        {"no line ends", "one line", "one line"},
        {"empty", "", ""},
        {"NUL and high bytes", std::string("a\0b\xe9\r", 5), std::string("a\0b\xe9 ", 5)},
        {"a megabyte", big, bigExpected},
    };
    const std::string expectedPath = (home.Path() / "run/Quillon/Info.txt").string();
    // The runtime folder lies at "run/Quillon" under the TempHome path.
    ASSERT_EQ(quillon::RuntimeFolder() + "/Info.txt", expectedPath);
    // A longer file from before, readable by others: truncated and made private.
    WriteTextFile(expectedPath, std::string(3 << 20, 'o'));
    ASSERT_EQ(chmod(expectedPath.c_str(), 0644), 0);

    // A fresh recorder per case, so each case must produce exactly one launch.
    for (const auto& c : cases) {
        CViewerRecorder viewer;
        ShowTextInNotepad(c.text);
        ASSERT_EQ(viewer.launches.size(), 1u) << c.name;
        const Launch& launch = viewer.launches[0];
        EXPECT_EQ(launch.path, expectedPath) << c.name;
        // EXPECT_TRUE on the comparison keeps gtest from printing a megabyte on failure; only the
        // two sizes are shown.
        EXPECT_TRUE(launch.content == c.written) << c.name << ": " << launch.content.size()
                                                 << " bytes instead of " << c.written.size();
        // The old file was 0644, so this shows the mode is set to 0600 and not inherited.
        EXPECT_EQ(launch.mode, 0600u) << c.name;
        EXPECT_FALSE(launch.stillOpen) << c.name;
    }
}

TEST(SystemUtilsTest, LinkPlantedAtInfoTxtIsNotFollowed)
{
    TempHome home;
    const fs::path victim = home.Home() / ".bashrc";
    WriteTextFile(victim, "export KEEP=1\n");
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    // Info.txt is a link to a file outside the runtime folder before the call.
    fs::create_symlink(victim, fs::path(quillon::RuntimeFolder()) / "Info.txt");

    CViewerRecorder viewer;
    ShowTextInNotepad("run text\r\n");
    // The link is replaced by the new file, never written through.
    ASSERT_EQ(viewer.launches.size(), 1u);
    EXPECT_EQ(viewer.launches[0].content, "run text \n");
    EXPECT_FALSE(fs::is_symlink(fs::path(quillon::RuntimeFolder()) / "Info.txt"));
    // The link's target keeps both its content and its 0644 mode.
    EXPECT_EQ(ReadTextFile(victim), "export KEEP=1\n");
    struct stat info {};
    ASSERT_EQ(stat(victim.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(SystemUtilsTest, NothingIsLaunchedWithoutAPrivateFolder)
{
    TempHome home;
    // The runtime folder is itself a link to the temp folder, so it is not private, and nothing
    // may be written through it.
    fs::create_directory_symlink(home.Path() / "tmp", home.Path() / "run/Quillon");
    CViewerRecorder viewer;
    ShowTextInNotepad("run text");
    EXPECT_TRUE(viewer.launches.empty());
    EXPECT_FALSE(fs::exists(home.Path() / "tmp/Info.txt"));
}

TEST(SystemUtilsTest, FailedWriteStartsNoViewer)
{
    TempHome home;
    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    CViewerRecorder viewer;
    ShowTextInNotepad(std::string(100000, 'x'));

    // Limit and handler are restored before the checks and before the second call, which needs
    // room to write.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(viewer.launches.empty());

    // With room again it works.
    ShowTextInNotepad("ok");
    // The same recorder sees exactly one launch, from the second call only.
    EXPECT_EQ(viewer.launches.size(), 1u);
}

} // namespace
