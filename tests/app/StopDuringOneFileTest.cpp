// Stop pressed in Parvelle's whole window while one large file goes to its target: to a folder, to
// a folder with the copy made ahead by the run's copying threads, into an archive, to an FTP site.
// The window must keep answering during the one file (its file bar moves several times), Stop must
// be heard there, the run must report it, and the target must be as it was: the old version byte
// for byte, or no file at all. The file is a real one of a size a user backs up, made quickly with
// fallocate and a few random pieces; nothing slows the copy down.

#include "GuiTest.h"

#include "FrameTestSupport.h"
#include "app/doc/AppCommands.h"
#include "app/views/NoteView.h"
#include "commands/CommandsTestSupport.h"
#include "engine/job/ZemNode.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "support/FtpServerFixture.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>

using apptest::Window;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;
// The moves of the file bar the window shows before Stop is pressed.
constexpr int kMovesBeforeStop = 3;

// The window's boxes answered by script; the pump is Qt's own.
struct QtPumpUi : quillon::CRecordingUi {
    bool PumpMessages() override
    {
        QCoreApplication::processEvents();
        return CRecordingUi::PumpMessages();
    }
};

// A file of size bytes made in one call (its blocks allocated, read as zeros) with random bytes in
// a few places, so that a copy of the wrong bytes shows. FALSE when the file system allocates no
// blocks ahead.
bool MakeLargeFile(const fs::path& path, uint64_t size)
{
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool made = ::fallocate(fd, 0, 0, off_t(size)) == 0;
    std::mt19937_64 random(size);
    std::string piece(64 * 1024, '\0');
    for (const uint64_t at : {uint64_t(0), size / 2, size - piece.size()}) {
        for (char& byte : piece)
            byte = char(random());
        made = made && ::pwrite(fd, piece.data(), piece.size(), off_t(at)) == ssize_t(piece.size());
    }
    ::close(fd);
    return made;
}

// The old version of a target: small, recognisable, a week old.
std::string WriteOldVersion(const fs::path& path)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "old version, line " + std::to_string(i) + "\n";
    WriteTextFile(path, text);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 7));
    return text;
}

enum class To { Folder, Archive, FtpSite };

struct Case {
    const char* name;
    To to;
    bool oldVersion;  // the target is there from an earlier run
    bool besideSmall; // a small file comes first: the run's threads copy the large one ahead
    uint64_t size;
};

// The whole window on a solution whose source folder holds the large file (after a small one when
// asked) and whose destination the case names, that source selected.
struct StopWindow {
    explicit StopWindow(const Case& c, const FtpServerFixture* server) : which(c)
    {
        apptest::FreshHome();
        data = QDir::homePath().toStdString() + "/Data/";
        fs::remove_all(data);
        fs::create_directories(data + "Dst");
        if (c.besideSmall)
            WriteTextFile(data + "Src/a-small.txt", "small file\n");
        made = MakeLargeFile(data + "Src/b-large.bin", c.size);
        CZemNode root("Sol", CObjNode::kSolution);
        auto* project = AttachChildNode(&root, new CZemNode("Proj", CObjNode::kProject));
        auto* task = AttachChildNode(project, new CZemNode("Task", CObjNode::kJob));
        CZemNode* source = cmdtest::FolderNode(task, "Src", CObjNode::kSource, data + "Src/");
        source->GetTransform().GetFilter().SetIncludeSubFolders(1);
        switch (c.to) {
        case To::Folder:
            cmdtest::FolderNode(source, "Dst", CObjNode::kDestination, data + "Dst/");
            target = data + "Dst/Src/b-large.bin";
            break;
        case To::Archive:
            source->GetTransform().SetType(CTansform::kCompress);
            cmdtest::FolderNode(source, "Dst", CObjNode::kDestination, data + "Dst/backup.zip");
            target = data + "Dst/backup.zip";
            break;
        case To::FtpSite: {
            auto* site = AttachChildNode(source, new CZemNode("Site", CObjNode::kDestination));
            site->GetPoint().SetType(CTansPoint::kFtpSite);
            CFtpLoginInfo login;
            login.SetHostAddress(FtpServerFixture::Host());
            login.SetPort(server->Port());
            login.SetLoginName(server->LoginName());
            login.SetPassword(server->LoginPassword());
            login.SetAttempt(1);
            login.SetRemotePath(CFtpPath("/in/"));
            site->GetPoint().GetLogin() = login;
            fs::create_directories(server->Root() / "in");
            target = (server->Root() / "in" / "Src" / "b-large.bin").string();
            break;
        }
        }
        if (c.oldVersion)
            oldBytes = WriteOldVersion(target);
        QVERIFY(w.OpenWithSelected(root, *source, "Stop.dat"));
        ui.boxes.clear();
    }
    ~StopWindow()
    {
        std::error_code ignored;
        fs::remove_all(data, ignored);
    }
    QString Shown() const { return w.Frame()->GetNoteView()->GetEdit()->toPlainText(); }

    const Case& which;
    QtPumpUi ui;
    std::string data;
    std::string target;
    std::string oldBytes;
    bool made = false;
    Window w;
};

} // namespace

class StopDuringOneFileTest : public QObject {
    Q_OBJECT

private slots:
    void stopIsHeardDuringOneLargeFile_data();
    void stopIsHeardDuringOneLargeFile();
};

void StopDuringOneFileTest::stopIsHeardDuringOneLargeFile_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("oldVersion");
    QTest::addColumn<bool>("besideSmall");
    QTest::addColumn<quint64>("size");
    QTest::newRow("a new file in a folder") << int(To::Folder) << false << false << quint64(4096 * kMiB);
    QTest::newRow("a file over its old version") << int(To::Folder) << true << false << quint64(4096 * kMiB);
    QTest::newRow("a new file copied ahead") << int(To::Folder) << false << true << quint64(4096 * kMiB);
    QTest::newRow("a file copied ahead over its old version") << int(To::Folder) << true << true
                                                              << quint64(4096 * kMiB);
    QTest::newRow("an archive entry, over the old archive") << int(To::Archive) << true << false
                                                            << quint64(1024 * kMiB);
    QTest::newRow("an FTP upload of a new file") << int(To::FtpSite) << false << false << quint64(512 * kMiB);
    // Past the 31 bits of a bar's value: the bar must still stand for the whole file.
    QTest::newRow("an archive entry of 3 GiB") << int(To::Archive) << false << false << quint64(3072 * kMiB);
    QTest::newRow("an FTP upload of 3 GiB") << int(To::FtpSite) << false << false << quint64(3072 * kMiB);
}

void StopDuringOneFileTest::stopIsHeardDuringOneLargeFile()
{
    QFETCH(int, to);
    QFETCH(bool, oldVersion);
    QFETCH(bool, besideSmall);
    QFETCH(quint64, size);
    const Case c {QTest::currentDataTag(), To(to), oldVersion, besideSmall, size};
    const fs::space_info room = fs::space(QDir::homePath().toStdString());
    if (room.available < 3 * c.size + 1024 * kMiB)
        QSKIP("Too little room for the large file and its copy beside the home folder");
    std::unique_ptr<FtpServerFixture> server;
    if (c.to == To::FtpSite)
        server = std::make_unique<FtpServerFixture>();
    StopWindow r(c, server.get());
    QVERIFY2(r.made, "fallocate is not offered where the tests run");
    CMainFrame* frame = r.w.Frame();
    const QProgressBar* bar = frame->GetStatusBar()->GetWideBar();

    // What the window shows of the file each time it handles its events: Stop is pressed, as the
    // user does, once the bar moved a few times.
    int moves = 0;
    int lastValue = 0;
    bool stopped = false;
    QElapsedTimer sinceStop;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (stopped || !bar->isVisible() || bar->value() <= lastValue)
            return;
        lastValue = bar->value();
        if (++moves < kMovesBeforeStop)
            return;
        stopped = true;
        sinceStop.start();
        QVERIFY(frame->GetRouter().Route(ID_STOP));
    });
    watch.start();
    QElapsedTimer run;
    run.start();
    r.ui.answers = {quillon::kIdYes};
    QVERIFY(frame->GetRouter().Route(ID_RUN));
    watch.stop();
    qInfo("the bar moved %d times; the run took %lld ms, %lld ms after Stop", moves,
        static_cast<long long>(run.elapsed()), static_cast<long long>(stopped ? sinceStop.elapsed() : -1));

    QVERIFY2(stopped, qPrintable(QString("the bar moved %1 times during the file").arg(moves)));
    // The run reported the stop, once, and ended as a run with an error does.
    QCOMPARE(r.Shown().count("ERROR: Aborted by user"), 1);
    QCOMPARE(r.ui.boxes.size(), size_t(2));
    QCOMPARE(r.ui.boxes[1].text, std::string("Found error while backing up files. Please see log information"));
    QVERIFY(!frame->IsBusy());
    // The target as it was, and nothing beside it.
    if (c.oldVersion)
        QVERIFY(ReadTextFile(r.target) == r.oldBytes);
    else
        QVERIFY(!fs::exists(fs::symlink_status(r.target)));
    const fs::path folder = fs::path(r.target).parent_path();
    std::vector<std::string> expected;
    if (c.besideSmall)
        expected.push_back("a-small.txt");
    if (c.oldVersion)
        expected.push_back(fs::path(r.target).filename().string());
    QCOMPARE(fs::exists(folder) ? FolderEntries(folder) : std::vector<std::string>(), expected);
}

QUILLON_GUI_TEST(StopDuringOneFileTest)
#include "StopDuringOneFileTest.moc"
