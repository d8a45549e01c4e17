// Bus messages reach a window on its own thread: at once when sent there, copied and queued when
// sent from another thread.

#include "GuiTest.h"

#include "model/bus/Msg.h"
#include "model/bus/MsgBox.h"
#include "model/bus/MsgIds.h"
#include "model/bus/MsgProgress.h"
#include "ui/bus/GuiListener.h"

#include <QThread>

#include <string>
#include <thread>
#include <vector>

namespace {

// A listener registered under a window name that records each message together with the thread it
// was handled on.
class CWindowListener : public quillon::CGuiListener {
public:
    // Registering adds one listener to the bus count, and the destructor takes it away again.
    CWindowListener() { Register("CMainFrame"); }
    ~CWindowListener() override { Unregister(); }

    struct Seen {
        int id;
        int command;
        int a;
        std::string text;
        QThread* thread;
    };
    std::vector<Seen> seen;

protected:
    // Runs on the listener's own thread; only the pump command gets a result.
    void OnGuiMsg(CMsg* msg) override
    {
        seen.push_back({msg->GetId(), msg->GetCode(), msg->GetA().GetInt(), msg->GetB().GetText(),
            QThread::currentThread()});
        // Answers command 8: idle.
        if (msg->GetId() == MSG_PROGRESS && msg->GetCode() == PROGRESS_PUMP)
            msg->SetResult(1);
    }
};

} // namespace

class GuiListenerTest : public QObject {
    Q_OBJECT

private slots:
    void messageOnTheWindowThreadIsHandledAtOnceAndAnswered()
    {
        CWindowListener window;
        // Building the message sends it; from the window thread it is handled before the
        // constructor returns, so one entry and result 1 are already there.
        CMsgProgress pump(0, PROGRESS_BAR_TRANSFER, PROGRESS_PUMP, 0);
        QCOMPARE(window.seen.size(), size_t(1));
        QCOMPARE(pump.GetResult(), 1);
        QCOMPARE(window.seen[0].thread, QThread::currentThread());
    }

    void messageFromAnotherThreadArrivesAsACopyOnTheWindowThread()
    {
        CWindowListener window;
        int answer = -1;
        std::thread executer([&] {
            CMsgProgress position(PROGRESS_BAR_TRANSFER, 17, std::string("file.txt"));
            CMsgProgress pump(0, PROGRESS_BAR_TRANSFER, PROGRESS_PUMP, 0);
            answer = pump.GetResult(); // the copy's answer never comes back
        });
        executer.join();
        // Messages from the other thread are queued, so nothing is handled until the event loop
        // runs.
        QVERIFY(window.seen.empty());
        // WaitFor lets the queued copies run on this thread.
        QVERIFY(quillon::test::WaitFor([&] { return window.seen.size() == 2; }));
        // The sender's own message got no result, so answer stays 0.
        QCOMPARE(answer, 0);
        QCOMPARE(window.seen[0].command, PROGRESS_POSITION);
        QCOMPARE(window.seen[0].a, 17);
        QCOMPARE(window.seen[0].text, std::string("file.txt"));
        QCOMPARE(window.seen[0].thread, QThread::currentThread());
        QCOMPARE(window.seen[1].command, PROGRESS_PUMP);
    }

    void copiesNotYetHandledGoWithTheListener()
    {
        size_t before = CMsgBox::Instance().GetCount();
        {
            CWindowListener window;
            QCOMPARE(CMsgBox::Instance().GetCount(), before + 1);
            // The copy is queued for a listener that is gone by the end of this block.
            std::thread([] { CMsgProgress(0, PROGRESS_BAR_FILE, PROGRESS_SHOW, 0); }).join();
        }
        // The listener's destructor took its registration away.
        QCOMPARE(CMsgBox::Instance().GetCount(), before);
        // The queued copy was dropped with the listener: nothing runs on a dead window.
        QCoreApplication::processEvents();
    }
};

QUILLON_GUI_TEST(GuiListenerTest)
#include "GuiListenerTest.moc"
