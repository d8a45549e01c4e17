// The Korvath program in this process on Qt's offscreen platform (no notification area): the
// second start, a run that keeps its dialog, records its thread and remote end, and ends through
// the remote "exit" with status 0, and a job cut off by each way the program ends.

#include "GuiTest.h"
#include "KorvathWorld.h"

#include "model/app/CheckInstance.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "platform/desktop/KnownFolders.h"
#include "scheduler/LockExecuter.h"
#include "platform/desktop/SettingsStore.h"
#include "tray/KorvathApp.h"
#include "tray/MainDialog.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"
#include "ui/controls/ControlIds.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using korvath_test::KorvathWorld;
using korvath_test::SlowCopies;
using quillon::test::WaitFor;

namespace {

// Sends the remote "exit" frame from a thread of its own.
std::future<bool> SendExit(const std::string& path)
{
    return std::async(std::launch::async, [path] {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bool answered = false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const char frame[] = {'\x46', '\x02', 0, 0, 4, 0, 0, 0, 'e', 'x', 'i', 't'};
            unsigned char answer[4] = {};
            answered = send(fd, frame, sizeof frame, MSG_NOSIGNAL) == sizeof frame &&
                       recv(fd, answer, 4, MSG_WAITALL) == 4 && answer[0] == 1;
        }
        close(fd);
        return answered;
    });
}

} // namespace

class KorvathAppTest : public QObject {
    Q_OBJECT

private slots:
    void aSecondStartSaysSoAndWritesNothing()
    {
        KorvathWorld world;
        // The name held by another process.
        int ready[2];
        int release[2];
        QVERIFY(pipe(ready) == 0 && pipe(release) == 0);
        const pid_t holder = fork();
        if (holder == 0) {
            const CCheckInstance guard(CKorvathApp::kInstanceName);
            char byte = guard.AlreadyExists() ? 'x' : 'k';
            if (write(ready[1], &byte, 1) != 1 || read(release[0], &byte, 1) < 0)
                _exit(1);
            _exit(0);
        }
        char byte = 0;
        QVERIFY(read(ready[0], &byte, 1) == 1);
        QCOMPARE(byte, 'k');

        QString caption;
        QString text;
        bool onTop = false;
        bool active = false;
        int polls = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Given its time to come to the front.
            if (!box || (!box->isActiveWindow() && ++polls < 250))
                return;
            caption = box->windowTitle();
            text = box->text();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            active = box->isActiveWindow() && QApplication::activeWindow() == box;
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        CKorvathApp korvath;
        QCOMPARE(korvath.Run(*qApp), 0);
        poll.stop();
        QCOMPARE(caption, QString("Korvath"));
        QCOMPARE(text, QString("The Tray Service is already running"));
        // In front of every other window: the refusal must be seen.
        QVERIFY(onTop);
        QVERIFY(active);
        QVERIFY(!std::filesystem::exists(quillon::CSettingsStore("Korvath").FilePath()));
        QVERIFY(korvath.GetDialog() == nullptr);

        QVERIFY(write(release[1], &byte, 1) == 1);
        int status = 0;
        waitpid(holder, &status, 0);
        for (int fd : {ready[0], ready[1], release[0], release[1]})
            close(fd);
    }

    void withoutATrayTheDialogStaysAndTheRemoteExitEndsTheProgram()
    {
        KorvathWorld world;
        QVERIFY(world.IsReady());
        CKorvathApp korvath;
        korvath.SetExecuterTickMs(20);
        bool stayed = false;
        bool minimised = false;
        bool answered = false;
        std::string socketPath;
        QTimer::singleShot(2500, [&] {
            CMainDialog* dialog = korvath.GetDialog();
            stayed = dialog && dialog->isVisible();
            if (dialog) {
                quillon::FindControl<QPushButton>(dialog, CMainDialog::IDC_CLOSE)->click();
                minimised = dialog->isVisible() && (dialog->windowState() & Qt::WindowMinimized);
            }
            socketPath = quillon::CSettingsStore("Korvath").Read("", "hWnd").value_or("");
            auto exit = SendExit(socketPath);
            WaitFor([&] { return exit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                5000);
            answered = exit.get();
        });
        QCOMPARE(korvath.Run(*qApp), 0);
        QVERIFY(stayed);
        QVERIFY(minimised);
        QVERIFY(answered);
        QCOMPARE(socketPath, quillon::RuntimeFolder() + "/korvath.sock");
        QVERIFY(!std::filesystem::exists(socketPath));
        QCOMPARE(quillon::CSettingsStore("Korvath").Read("", "ThreadID").value_or(""),
            std::to_string(getpid()));
        QVERIFY(korvath.GetDialog()->IsEnded());
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
    }

    // Every way the program ends puts a run it cuts off back to waiting on its launch order, with
    // a log row that says why; only Stop in the dialog, the user's stop of that run, fails it.
    void aRunCutByTheProgramsEndWaitsAgainAndOnlyStopFailsIt()
    {
        enum How { kSigterm, kSigint, kRemoteExit, kExitCommand, kStopThenExit };
        const struct {
            const char* name;
            How how;
        } cases[] = {
            {"SIGTERM", kSigterm},
            {"SIGINT", kSigint},
            {"the remote exit", kRemoteExit},
            {"Exit", kExitCommand},
            {"Stop, then Exit", kStopThenExit},
        };
        for (const auto& c : cases) {
            KorvathWorld world;
            QVERIFY(world.IsReady());
            // Enough files that the run, slowed as it is, lasts long after its first file however
            // late the loaded machine lets the dialog hear of it.
            constexpr int kMany = 3000;
            world.AddManyFiles(kMany, 4000);
            const CDBScheduleObj once = world.ScheduleJob("Once", CDBScheduleObj::RepeatOnce,
                quillon::MakeLocalTime(2030, 1, 1, 8, 0, 0));
            CKorvathApp korvath;
            korvath.SetExecuterTickMs(20);
            SlowCopies slow;
            bool copying = false;
            QTimer::singleShot(1500, [&] {
                CMainDialog* dialog = korvath.GetDialog();
                {
                    const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
                    dialog->GetExecuter()->RequestRun(&once);
                }
                // Once the job is copying and the dialog knows it works. The first copied file is
                // counted where it is reported, so it cannot slip by between two looks at the
                // dialog. The job's start waits for the database's writes, which take long while
                // other programs fill the disk: the bound only catches a job that never starts.
                WaitFor([&] { return slow.copied > 0 && dialog->IsWorking(); }, 600000);
                copying = slow.copied > 0 && dialog->IsWorking();
                switch (c.how) {
                case kSigterm:
                    raise(SIGTERM);
                    break;
                case kSigint:
                    raise(SIGINT);
                    break;
                case kRemoteExit: {
                    auto exit = SendExit(quillon::CSettingsStore("Korvath").Read("", "hWnd").value_or(""));
                    WaitFor([&] { return exit.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                        5000);
                    break;
                }
                case kExitCommand:
                    korvath.GetRouter()->Route(quillon::ID_APP_EXIT);
                    break;
                case kStopThenExit:
                    quillon::FindControl<QPushButton>(dialog, CMainDialog::IDC_STOP)->click();
                    // The Stop has ended the run before Exit comes (the bound only catches a hang).
                    WaitFor([&] { return world.Scalar("SELECT Status FROM LaunchOrder") != "2"; }, 600000);
                    korvath.GetRouter()->Route(quillon::ID_APP_EXIT);
                    break;
                }
            });
            QCOMPARE(korvath.Run(*qApp), 0);
            QVERIFY2(copying, c.name);
            QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
            int copied = 0;
            const std::string faults = world.CutRunFaults(once.m_nID, copied);
            QVERIFY2(faults.empty(), faults.c_str());
            QVERIFY2(copied > 0 && copied < kMany + 2,
                qPrintable(QString("%1: %2 files copied").arg(c.name).arg(copied)));
            const std::string launch = world.Scalar(
                "SELECT Status || ' ' || StatusDescription || ' ' || Note FROM LaunchOrder");
            const std::string ended = world.Scalar(
                "SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                "'%Interrupted: the program was ended during the run%'");
            if (c.how == kStopThenExit) {
                QCOMPARE(launch, std::string("4 FAIL Manual starting"));
                QCOMPARE(ended, std::string("0"));
                QCOMPARE(world.Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                                      "'%Aborted by user%'"),
                    std::string("2"));
                QCOMPARE(world.Scalar("SELECT StatusDescription FROM TransOrder"), std::string("FAILAborted by user: "));
            } else {
                QVERIFY2(launch == "1 Pending Manual starting", (std::string(c.name) + ": " + launch).c_str());
                QCOMPARE(ended, std::string("1"));
                // Nobody stopped it: neither the rows nor the transfer order read as a Stop.
                QCOMPARE(world.Scalar("SELECT (SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                                      "'%Aborted by user%') + (SELECT COUNT(*) FROM TransOrder WHERE "
                                      "StatusDescription LIKE '%Aborted by user%')"),
                    std::string("0"));
            }
        }
    }
};

QUILLON_GUI_TEST(KorvathAppTest)
#include "KorvathAppTest.moc"
