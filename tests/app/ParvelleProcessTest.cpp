// The real program as a child process: its start and end in the log and the settings, with and
// without a usable database folder, and a second start while it runs.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "app/ZemApp.h"
#include "model/log/LogFile.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <QFile>
#include <QProcess>

#include <csignal>

namespace fs = std::filesystem;

namespace {

const QString kProgram = QUILLON_BINARY_DIR "/app/parvelle";

// A full solution as "CurProject", so the program starts unmodified and ends without asking.
void PrepareCurrentProject()
{
    const std::string path = CAppSettings::GetProjectsFolder() + "Run.dat";
    CZemNode root("RunSolution", CObjNode::kSolution);
    AttachChildNode(&root, new CZemNode("P", CObjNode::kProject));
    root.RegenerateGuids(true);
    QVERIFY(root.SaveToFile(path));
    QVERIFY(CAppSettings::WriteSetting(path, std::string("CurProject")));
}

std::string LogText()
{
    const fs::path path = CAppSettings::GetLogFilePath();
    return fs::exists(path) ? ReadTextFile(path) : std::string();
}

// Starts the program and waits until its log shows the start (when it has a log) and it has
// taken over SIGTERM.
bool Start(QProcess& process, bool withLog)
{
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(kProgram, {});
    if (!process.waitForStarted(10000))
        return false;
    if (withLog && !quillon::test::WaitFor(
                       [] { return LogText().find("==Start App") != std::string::npos; }, 20000))
        return false;
    const qint64 pid = process.processId();
    return quillon::test::WaitFor([pid] { return quillon::test::CatchesTerminate(pid); }, 20000) &&
           process.state() == QProcess::Running;
}

bool Terminate(QProcess& process)
{
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

std::string Setting(const char* name)
{
    CAppSettings::ResetCacheForTesting();
    return CAppSettings::ReadSetting(name);
}

} // namespace

class ParvelleProcessTest : public QObject {
    Q_OBJECT

private slots:
    void init() { apptest::FreshHome(); }
    void startAndEndAreLogged();
    void settingsAreWrittenWithoutALog();
    void secondStartIsRefused();
    void firstStartWithAnEmptyHomeIsLogged();
    void signalEndsAFirstStartAtOnce();
    void withoutADisplayItSaysThatItNeedsADesktopSession();
};

void ParvelleProcessTest::startAndEndAreLogged()
{
    PrepareCurrentProject();
    QProcess process;
    QVERIFY(Start(process, true));
    QVERIFY(Terminate(process));
    const std::string log = LogText();
    const size_t start = log.find("==Start App");
    QVERIFY(start != std::string::npos);
    QVERIFY(log.find("=OS=", start) != std::string::npos);
    const size_t exit = log.find("==Exit App", start);
    QVERIFY(exit != std::string::npos);
    QVERIFY(log.substr(log.size() - 4) == "\r\n\r\n");
    QCOMPARE(Setting("CurProject"), CAppSettings::GetProjectsFolder() + "Run.dat");
    QCOMPARE(Setting("LeftTab"), std::string("0"));
    QVERIFY(quillon::CSettingsStore(CAppSettings::kProgramKey)
                .Read(CAppSettings::kSettingsSection, "SelNode")
                .has_value());
}

void ParvelleProcessTest::settingsAreWrittenWithoutALog()
{
    PrepareCurrentProject();
    // The database folder is a regular file: no log, no database.
    const std::string folder = CAppSettings::GetDatabaseFolder();
    fs::remove_all(folder);
    WriteTextFile(folder.substr(0, folder.size() - 1), "in the way");
    QProcess process;
    QVERIFY(Start(process, false));
    QVERIFY(Terminate(process));
    QCOMPARE(Setting("CurProject"), CAppSettings::GetProjectsFolder() + "Run.dat");
    QCOMPARE(Setting("LeftTab"), std::string("0"));
    fs::remove(folder.substr(0, folder.size() - 1));
}

void ParvelleProcessTest::secondStartIsRefused()
{
    PrepareCurrentProject();
    QProcess process;
    QVERIFY(Start(process, true));
    const std::string settingsFile =
        quillon::CSettingsStore(CAppSettings::kProgramKey).FilePath();
    // The running copy has finished writing its start before the second start looks.
    std::string logBefore = LogText();
    for (int stable = 0; stable < 5;) {
        QTest::qWait(200);
        const std::string now = LogText();
        stable = now == logBefore ? stable + 1 : 0;
        logBefore = now;
    }
    const std::string settingsBefore = ReadTextFile(settingsFile);
    {
        quillon::CRecordingUi ui;
        CZemApp app;
        QVERIFY(!app.InitInstance({"parvelle"}));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].text, std::string("The application is already running"));
        QCOMPARE(ui.boxes[0].caption, std::string("Parvelle"));
        QCOMPARE(ui.boxes[0].buttons, quillon::kBoxOk);
        QVERIFY(!app.GetDocument());
    }
    QCOMPARE(ReadTextFile(settingsFile), settingsBefore);
    QCOMPARE(LogText(), logBefore);
    QVERIFY(Terminate(process));
}

void ParvelleProcessTest::firstStartWithAnEmptyHomeIsLogged()
{
    std::string log;
    {
        // A new user: nothing of the program's in the home yet, not even its folders.
        TempHome empty;
        CAppSettings::ResetCacheForTesting();
        QVERIFY(!fs::exists(CAppSettings::GetDatabaseFolder()));
        QProcess process;
        // Start waits for the start's first line in the log; the system's line follows it.
        const bool logged = Start(process, true) &&
                            quillon::test::WaitFor([] { return LogText().find("=OS=") != std::string::npos; }, 20000);
        log = LogText();
        process.kill();
        process.waitForFinished(20000);
        QVERIFY(logged);
    }
    CAppSettings::ResetCacheForTesting();
    const size_t start = log.find("==Start App");
    QVERIFY(start != std::string::npos);
    QVERIFY(log.find("=OS=", start) != std::string::npos);
}

void ParvelleProcessTest::signalEndsAFirstStartAtOnce()
{
    // A first start shows the sample solution and has nothing to ask about: SIGTERM (a session's
    // end), SIGINT (Ctrl+C) and SIGHUP (its terminal closed) end it at once, as the log says, and
    // the sample is the project's file.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const char* name = signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM";
        apptest::FreshHome();
        const std::string sample = CAppSettings::GetProjectsFolder() + "SampleProject.dat";
        QProcess process;
        QVERIFY2(Start(process, true), name);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        const bool ended = process.waitForFinished(10000);
        if (!ended) {
            process.kill();
            process.waitForFinished(20000);
        }
        QVERIFY2(ended, name);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(fs::exists(sample), name);
        QVERIFY2(ReadTextFile(sample).find("SampleSolution") != std::string::npos, name);
        const std::string log = LogText();
        const size_t start = log.rfind("==Start App");
        QVERIFY2(log.find("==Exit App", start) != std::string::npos, name);
        QVERIFY2(log.find(std::string(name) + ": the program ends without asking anyone", start) != std::string::npos,
            log.c_str());
    }
}

void ParvelleProcessTest::withoutADisplayItSaysThatItNeedsADesktopSession()
{
    // Started where there is no display (a console, a cron job, ssh without X): it ends at once,
    // in its own words, before Qt would abort with a message that blames the installation.
    const std::string logBefore = LogText();
    const quillon::test::EndedProgram ended = quillon::test::RunWithoutDisplay(kProgram);
    QVERIFY2(ended.ended && !ended.crashed, qPrintable(ended.errors));
    QCOMPARE(ended.exitCode, 1);
    QVERIFY2(ended.errors.startsWith("Parvelle needs a desktop session"), qPrintable(ended.errors));
    QVERIFY2(ended.errors.contains("QT_QPA_PLATFORM=offscreen"), qPrintable(ended.errors));
    QVERIFY2(!ended.errors.contains("Reinstalling"), qPrintable(ended.errors));
    // Nothing started: the log has no line of it.
    QCOMPARE(LogText(), logBefore);
}

QUILLON_GUI_TEST(ParvelleProcessTest)
#include "ParvelleProcessTest.moc"
