// The real Korvath as a child process, ended by SIGTERM (as at logout) in the middle of a due
// job: it ends normally, and the job's launch waits again with a log row that says why. SIGHUP (its
// terminal closed) ends it the same way.

#include "GuiTest.h"
#include "KorvathWorld.h"

#include "platform/system/Clock.h"
#include "platform/desktop/SettingsStore.h"

#include <QProcess>

#include <csignal>
#include <filesystem>

using korvath_test::KorvathWorld;
using quillon::test::WaitFor;

namespace {

const QString kKorvath = QUILLON_BINARY_DIR "/tray/korvath";

int FilesBelow(const std::filesystem::path& folder)
{
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        count += it->is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

class KorvathProcessTest : public QObject {
    Q_OBJECT

private slots:
    void sigtermDuringAJobEndsKorvathAndTheLaunchWaitsAgain()
    {
        KorvathWorld world;
        QVERIFY(world.IsReady());
        constexpr int kMany = 3000;
        world.AddManyFiles(kMany, 4000);
        // Korvath reads the real clock: a daily launch at midnight is due at whatever hour the
        // test runs (a launch once, an hour ago, falls on yesterday in the first hour of the day).
        const CDBScheduleObj daily = world.ScheduleJob("Daily", CDBScheduleObj::RepeatDaily,
            quillon::MakeLocalTime(2025, 1, 1, 0, 0, 0));

        QProcess korvath;
        korvath.setProcessChannelMode(QProcess::ForwardedChannels);
        korvath.start(kKorvath, {});
        QVERIFY(korvath.waitForStarted(20000));
        const qint64 pid = korvath.processId();
        // The job runs at the first check, half a minute after the start; SIGTERM once it copies.
        const bool copying = WaitFor([&] {
            return korvath.state() != QProcess::Running ||
                   (quillon::test::CatchesTerminate(pid) && FilesBelow(world.Usb()) > 10);
        }, 120000);
        QVERIFY(copying && korvath.state() == QProcess::Running);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QVERIFY(korvath.waitForFinished(60000));
        QCOMPARE(korvath.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvath.exitCode(), 0);

        int copied = 0;
        const std::string faults = world.CutRunFaults(daily.m_nID, copied);
        QVERIFY2(faults.empty(), faults.c_str());
        QVERIFY2(copied < kMany + 2, qPrintable(QString::number(copied)));
        QCOMPARE(world.Scalar("SELECT Status || ' ' || StatusDescription FROM LaunchOrder"),
            std::string("1 Pending"));
        QCOMPARE(world.Scalar("SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                              "'%Interrupted: the program was ended during the run%'"),
            std::string("1"));
        // SIGTERM is no Stop: nothing of the cut-off attempt reads "Aborted by user".
        QCOMPARE(world.Scalar("SELECT (SELECT COUNT(*) FROM LogStatus WHERE StatusDescription LIKE "
                              "'%Aborted by user%') + (SELECT COUNT(*) FROM TransOrder WHERE "
                              "StatusDescription LIKE '%Aborted by user%')"),
            std::string("0"));
    }

    void sighupEndsKorvathAsSigtermDoes()
    {
        KorvathWorld world;
        QVERIFY(world.IsReady());
        QProcess korvath;
        korvath.setProcessChannelMode(QProcess::ForwardedChannels);
        korvath.start(kKorvath, {});
        QVERIFY(korvath.waitForStarted(20000));
        const qint64 pid = korvath.processId();
        QVERIFY(WaitFor([&] {
            return korvath.state() != QProcess::Running || quillon::test::CatchesTerminate(pid);
        }, 60000));
        QVERIFY(korvath.state() == QProcess::Running);
        ::kill(static_cast<pid_t>(pid), SIGHUP);
        const bool ended = korvath.waitForFinished(60000);
        if (!ended) {
            korvath.kill();
            korvath.waitForFinished(20000);
        }
        QVERIFY(ended);
        QCOMPARE(korvath.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvath.exitCode(), 0);
    }

    void withoutADisplayItSaysThatItNeedsADesktopSession()
    {
        // Started where there is no display (a console, a cron job, ssh without X): it ends at
        // once, in its own words, before Qt would abort with a message that blames the
        // installation.
        const quillon::test::EndedProgram ended = quillon::test::RunWithoutDisplay(kKorvath);
        QVERIFY2(ended.ended && !ended.crashed, qPrintable(ended.errors));
        QCOMPARE(ended.exitCode, 1);
        QVERIFY2(ended.errors.startsWith("Korvath needs a desktop session"), qPrintable(ended.errors));
        QVERIFY2(ended.errors.contains("QT_QPA_PLATFORM=offscreen"), qPrintable(ended.errors));
        QVERIFY2(!ended.errors.contains("Reinstalling"), qPrintable(ended.errors));
    }
};

QUILLON_GUI_TEST(KorvathProcessTest)
#include "KorvathProcessTest.moc"
