// The real Korvath started as a child process beside Parvelle's document in this process: it
// starts once the document's Run has ended, and is refused, saying so, while a Run goes on.

#include "GuiTest.h"

#include "commands/CommandsTestSupport.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogStatus.h"
#include "platform/desktop/SettingsStore.h"

#include <QProcess>

#include <csignal>
#include <functional>

using cmdtest::Fixture;
using quillon::test::WaitFor;

namespace {

const QString kKorvath = QUILLON_BINARY_DIR "/tray/korvath";
const char kRefusal[] = "The Tray Service is already running";

// Calls back once, at the run's first copied file.
struct FirstFileListener : CListener {
    FirstFileListener() { CMsgBox::Instance().RegisterListener("FirstFileListener", this); }
    ~FirstFileListener() override { CMsgBox::Instance().Remove(this); }
    void OnMsg(CMsg* msg) override
    {
        const auto* status = msg->GetId() == MSG_STATUS
                                 ? dynamic_cast<const CLogStatus*>(msg->GetPayload())
                                 : nullptr;
        if (!status || status->GetStatusCode() != CLogStatus::kOk || done)
            return;
        done = true;
        if (onFirstFile)
            onFirstFile();
    }
    std::function<void()> onFirstFile;
    bool done = false;
};

// Korvath's remote end as its settings name it once it runs: empty until then.
std::string RemoteEndOfKorvath()
{
    return quillon::CSettingsStore("Korvath").Read("", "hWnd").value_or("");
}

void StartKorvath(QProcess& korvath)
{
    std::error_code ignored;
    std::filesystem::remove(quillon::CSettingsStore("Korvath").FilePath(), ignored);
    korvath.setProcessChannelMode(QProcess::SeparateChannels);
    korvath.start(kKorvath, {});
}

// Waits until the started Korvath runs (its remote end recorded and SIGTERM caught) or has ended.
bool KorvathRuns(QProcess& korvath)
{
    const qint64 pid = korvath.processId();
    WaitFor([&] {
        return korvath.state() != QProcess::Running ||
               (!RemoteEndOfKorvath().empty() && quillon::test::CatchesTerminate(pid));
    }, 30000);
    return korvath.state() == QProcess::Running && !RemoteEndOfKorvath().empty();
}

// Waits until the started Korvath says on its error output that it was refused.
bool KorvathRefused(QProcess& korvath)
{
    QByteArray said;
    for (int waited = 0; waited < 300 && !said.contains(kRefusal); ++waited) {
        korvath.waitForReadyRead(100);
        said += korvath.readAllStandardError();
    }
    return said.contains(kRefusal);
}

} // namespace

class KorvathBesideParvelleTest : public QObject {
    Q_OBJECT

private slots:
    void korvathStartsOnceTheDocumentsRunHasEnded();
    void korvathIsRefusedWhileARunGoesOn();
};

void KorvathBesideParvelleTest::korvathStartsOnceTheDocumentsRunHasEnded()
{
    Fixture f;
    f.doc.SelectNode(f.Node("Task"));
    f.ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    QCOMPARE(ReadTextFile(f.data + "DstA/SrcA/a.txt"), std::string("alpha\n"));

    QProcess korvath;
    StartKorvath(korvath);
    QVERIFY(korvath.waitForStarted(20000));
    const bool runs = KorvathRuns(korvath);
    if (!runs)
        korvath.kill();
    QVERIFY2(runs, korvath.readAllStandardError().constData());
    ::kill(static_cast<pid_t>(korvath.processId()), SIGTERM);
    QVERIFY(korvath.waitForFinished(30000));
    QCOMPARE(korvath.exitStatus(), QProcess::NormalExit);
    QCOMPARE(korvath.exitCode(), 0);
}

void KorvathBesideParvelleTest::korvathIsRefusedWhileARunGoesOn()
{
    Fixture f;
    f.doc.SelectNode(f.Node("Task"));
    FirstFileListener listener;
    QProcess korvath;
    bool refused = false;
    bool started = false;
    bool endedAtSigterm = false;
    listener.onFirstFile = [&] {
        StartKorvath(korvath);
        started = korvath.waitForStarted(20000);
        refused = started && KorvathRefused(korvath);
        // The refusal's box stays up until someone answers it; nobody will. The session's end
        // (SIGTERM) ends it all the same.
        ::kill(static_cast<pid_t>(korvath.processId()), SIGTERM);
        endedAtSigterm = korvath.waitForFinished(60000);
        if (!endedAtSigterm) {
            korvath.kill();
            korvath.waitForFinished(20000);
        }
    };
    f.ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    QVERIFY(started);
    QVERIFY(refused);
    QVERIFY(endedAtSigterm);
    QVERIFY(RemoteEndOfKorvath().empty());
    // The run went on to its end.
    QCOMPARE(ReadTextFile(f.data + "DstB/SrcB/b.txt"), std::string("bravo\n"));
}

QUILLON_GUI_TEST(KorvathBesideParvelleTest)
#include "KorvathBesideParvelleTest.moc"
