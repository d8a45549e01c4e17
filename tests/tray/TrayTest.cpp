// Korvath in this process under a virtual X display with a real notification area (trayer): the
// icon docked with its tip, the dialog hidden after its first refresh, a double click on the docked
// icon, the icon's menu and its commands, the idle icon, and Exit, also in the middle of a copy.

#include "GuiTest.h"
#include "KorvathWorld.h"
#include "TrayWindows.h"

#include "scheduler/LockExecuter.h"
#include "tray/KorvathApp.h"
#include "tray/MainDialog.h"
#include "tray/SystemTray.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QElapsedTimer>
#include <QTimer>

using korvath_test::DockedIcon;
using korvath_test::KorvathWorld;
using korvath_test::SlowCopies;
using quillon::test::WaitFor;

class TrayTest : public QObject {
    Q_OBJECT

private slots:
    void theIconOpensTheDialogAndItsMenuEndsTheProgram()
    {
        QVERIFY(quillon::test::WaitForSystemTray());
        KorvathWorld world;
        QVERIFY(world.IsReady());
        CKorvathApp korvath;
        korvath.SetExecuterTickMs(20);
        QElapsedTimer clock;
        korvath_test::LoopChecks check;
        QTimer::singleShot(0, [&] {
            clock.start();
            CMainDialog* dialog = korvath.GetDialog();
            CSystemTray* tray = korvath.GetTray();
            check(WaitFor([&] { return DockedIcon() != nullptr; }, 3000), "icon docked");
            if (QWidget* docked = DockedIcon())
                check(docked->width() > 0 && docked->height() > 0, "docked icon has a size");
            check(tray->GetTip() == "Parvelle", "tip Parvelle");
            check(WaitFor([&] { return dialog->isHidden(); }, 3000) && clock.elapsed() < 2500,
                "dialog hidden within two seconds");
            check(tray->GetIconNumber() == CMainDialog::kIconWorkingB, "idle icon 132");

            check(tray->OnTrayNotification(4711, CSystemTray::kLeftDoubleClick) == 0, "other id");
            check(dialog->isHidden(), "other id ignored");
            if (QWidget* docked = DockedIcon()) {
                QTest::mouseDClick(docked, Qt::LeftButton);
                check(WaitFor([&] { return dialog->isVisible(); }, 2000), "double click shows");
            }
            dialog->HideToTray();
            check(tray->OnTrayNotification(CSystemTray::kIconId, CSystemTray::kLeftDoubleClick) == 1,
                "double click handled");
            check(dialog->isVisible(), "double click notification shows");
            dialog->HideToTray();

            QStringList texts;
            for (QAction* action : tray->GetMenu()->actions())
                texts << action->text();
            check(texts == QStringList({"About...", "Open...", "Exit"}), "menu items");
            check(tray->GetIcon()->contextMenu() == tray->GetMenu(), "menu on the right button");
            check(tray->OnTrayNotification(CSystemTray::kIconId, CSystemTray::kRightButtonUp) == 1,
                "right button");
            tray->GetMenu()->hide();
            tray->GetMenu()->actions().at(1)->trigger();
            check(dialog->isVisible(), "Open... shows the dialog");
            // About... is the dialog's; a box left open is closed by the poll below.
            QTimer::singleShot(200, [] {
                if (QWidget* about = QApplication::activeModalWidget())
                    about->close();
            });
            check(korvath.GetRouter()->FindHandler(quillon::ID_APP_ABOUT) == dialog, "About routed");
            tray->GetMenu()->actions().at(0)->trigger();
            tray->GetMenu()->actions().at(2)->trigger();
        });
        QCOMPARE(korvath.Run(*qApp), 0);
        QVERIFY2(check.Passed(), check.Text().constData());
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
    }

    void exitFromTheIconsMenuWhileAJobCopiesEndsTheRunCleanly()
    {
        QVERIFY(quillon::test::WaitForSystemTray());
        KorvathWorld world;
        QVERIFY(world.IsReady());
        // Enough files, each a little slowed, that the run lasts long after its first file
        // however late the dialog, which shows the run's messages at most once an interval,
        // hears of it.
        constexpr int kMany = 3000;
        world.AddManyFiles(kMany, 4000);
        const CDBScheduleObj once = world.ScheduleJob("Once", CDBScheduleObj::RepeatOnce,
            quillon::MakeLocalTime(2030, 1, 1, 8, 0, 0));
        CKorvathApp korvath;
        korvath.SetExecuterTickMs(20);
        SlowCopies slow;
        bool copying = false;
        QTimer::singleShot(0, [&] {
            CMainDialog* dialog = korvath.GetDialog();
            {
                const CLockExecuter lock(CLockExecuter::kDialogWaitMs);
                dialog->GetExecuter()->RequestRun(&once);
            }
            // The first copied file is counted where it is reported; the bound only catches a job
            // that never starts.
            WaitFor([&] { return slow.copied > 0 && dialog->IsWorking(); }, 600000);
            copying = slow.copied > 0 && dialog->IsWorking();
            korvath.GetTray()->GetMenu()->actions().at(2)->trigger();
        });
        QCOMPARE(korvath.Run(*qApp), 0);
        QVERIFY(copying);
        QVERIFY(korvath.GetDialog()->IsEnded());
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
        int copied = 0;
        const std::string faults = world.CutRunFaults(once.m_nID, copied);
        QVERIFY2(faults.empty(), faults.c_str());
        // Exit came after the first file was reported; the job may have been stopped or, on a
        // fast machine, finished.
        QVERIFY2(copied > 0 && copied < kMany + 2, qPrintable(QString("%1 files copied").arg(copied)));
        qInfo("files reported copied before the end: %d of %d", copied, kMany);
    }
};

QUILLON_GUI_TEST(TrayTest)
#include "TrayTest.moc"
