// The pacer of a run's display: the pump it lets through, the watchers it brings up to date first
// (before every pump it lets through, before a box, at the end), and the service it stands in for
// only on the window thread and only while the run lasts.

#include "GuiTest.h"

#include "support/RecordingUi.h"
#include "ui/app/DisplayPacer.h"

#include <QElapsedTimer>

#include <string>
#include <thread>
#include <vector>

using quillon::CDisplayPacer;

namespace {

// Remembers, at every pump and box, how many times the watcher had shown by then.
struct Recorder : quillon::CRecordingUi {
    bool PumpMessages() override
    {
        showsAtPumps.push_back(shows);
        return CRecordingUi::PumpMessages();
    }
    void InfoBox(void* owner, const std::string& text, const std::string& caption) override
    {
        showsAtBoxes.push_back(shows);
        CRecordingUi::InfoBox(owner, text, caption);
    }
    int shows = 0;
    std::vector<int> showsAtPumps;
    std::vector<int> showsAtBoxes;
};

// A watcher for the length of a scope.
struct Watcher {
    explicit Watcher(Recorder& ui) { CDisplayPacer::Instance().Watch(this, [&ui] { ++ui.shows; }); }
    ~Watcher() { CDisplayPacer::Instance().Unwatch(this); }
};

} // namespace

class DisplayPacerTest : public QObject {
    Q_OBJECT

private slots:
    void outsideARunEveryPumpGoesThrough()
    {
        Recorder ui;
        Watcher watcher(ui);
        QVERIFY(!CDisplayPacer::Instance().IsPacing());
        for (int i = 0; i < 3; ++i)
            QVERIFY(quillon::Ui().PumpMessages());
        QCOMPARE(ui.pumps, 3);
        QCOMPARE(ui.shows, 0);
        QCOMPARE(&quillon::Ui(), static_cast<quillon::IUiService*>(&ui));
    }

    void aRunPumpsAtItsPaceAndShowsFirst()
    {
        Recorder ui;
        Watcher watcher(ui);
        const int calls = 20000;
        QElapsedTimer clock;
        {
            CDisplayPacer::CRun run;
            QVERIFY(CDisplayPacer::Instance().IsPacing());
            QVERIFY(&quillon::Ui() != static_cast<quillon::IUiService*>(&ui));
            clock.start();
            for (int i = 0; i < calls; ++i)
                QVERIFY(quillon::Ui().PumpMessages());
            const qint64 elapsed = clock.elapsed();
            // The first call pumps; after that, at most one per interval of the time taken.
            QVERIFY(ui.pumps >= 1);
            QVERIFY2(ui.pumps <= 1 + elapsed / CDisplayPacer::kInterval.count(),
                qPrintable(QString("%1 pumps in %2 ms").arg(ui.pumps).arg(elapsed)));
            // Each pump let through came after the watcher showed.
            for (size_t i = 0; i < ui.showsAtPumps.size(); ++i)
                QCOMPARE(ui.showsAtPumps[i], int(i) + 1);
        }
        const int shows = ui.shows;
        QCOMPARE(shows, ui.pumps + 1);
        QVERIFY(!CDisplayPacer::Instance().IsPacing());
        QCOMPARE(&quillon::Ui(), static_cast<quillon::IUiService*>(&ui));
        QVERIFY(quillon::Ui().PumpMessages());
        QCOMPARE(ui.shows, shows);
    }

    void aBoxComesAfterTheWatchersShowed()
    {
        Recorder ui;
        Watcher watcher(ui);
        {
            CDisplayPacer::CRun run;
            quillon::Ui().InfoBox(nullptr, "In the middle", "Note");
        }
        QCOMPARE(ui.showsAtBoxes, std::vector<int>{1});
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].text, std::string("In the middle"));
    }

    void otherThreadsPassStraightThrough()
    {
        Recorder ui;
        Watcher watcher(ui);
        CDisplayPacer::CRun run;
        bool pacing = true;
        std::thread([&] {
            pacing = CDisplayPacer::Instance().IsPacing();
            for (int i = 0; i < 3; ++i)
                quillon::Ui().PumpMessages();
        }).join();
        QVERIFY(!pacing);
        QCOMPARE(ui.pumps, 3);
        QCOMPARE(ui.shows, 0);
    }

    void runsNest()
    {
        Recorder ui;
        Watcher watcher(ui);
        {
            CDisplayPacer::CRun outer;
            {
                CDisplayPacer::CRun inner;
            }
            QVERIFY(CDisplayPacer::Instance().IsPacing());
            QCOMPARE(ui.shows, 0);
        }
        QVERIFY(!CDisplayPacer::Instance().IsPacing());
        QCOMPARE(ui.shows, 1);
        QCOMPARE(&quillon::Ui(), static_cast<quillon::IUiService*>(&ui));
    }
};

QUILLON_GUI_TEST(DisplayPacerTest)
#include "DisplayPacerTest.moc"
