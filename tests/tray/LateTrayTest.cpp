// Korvath in this process on a virtual X display that has no notification area when it starts:
// it keeps running with its dialog shown, Close and Escape minimise the dialog and the menu
// outside the lists ends the program; a tray (trayer) started later takes the icon within three
// seconds, and from then on Close hides the dialog.

#include "GuiTest.h"
#include "KorvathWorld.h"
#include "TrayWindows.h"

#include "tray/KorvathApp.h"
#include "tray/MainDialog.h"
#include "tray/SystemTray.h"
#include "ui/controls/ControlIds.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

using korvath_test::DockedIcon;
using korvath_test::KorvathWorld;
using korvath_test::MenuOutsideTheLists;
using quillon::FindControl;
using quillon::test::WaitFor;

namespace {

// Until the first refresh, about a second after the start, which is when a dialog with a tray
// goes away.
void WaitForTheFirstRefresh(CMainDialog* dialog)
{
    WaitFor([&] { return dialog->GetCurrentIcon() == CMainDialog::kIconWorkingB; }, 5000);
    QTest::qWait(300);
}

} // namespace

class LateTrayTest : public QObject {
    Q_OBJECT

private slots:
    void withoutATrayTheDialogStaysAndItsMenuEndsTheProgram()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        KorvathWorld world;
        QVERIFY(world.IsReady());
        CKorvathApp korvath;
        korvath.SetExecuterTickMs(20);
        korvath_test::LoopChecks check;
        QStringList menu;
        QTimer::singleShot(0, [&] {
            CMainDialog* dialog = korvath.GetDialog();
            WaitForTheFirstRefresh(dialog);
            check(dialog->isVisible(), "the dialog stays");
            check(dialog->GetExecuter()->IsRunning(), "the schedules are watched");
            check(DockedIcon() == nullptr, "no icon docked");
            dialog->resize(640, 400);
            FindControl<QPushButton>(dialog, CMainDialog::IDC_CLOSE)->click();
            QTest::qWait(300);
            check(dialog->isVisible() && (dialog->windowState() & Qt::WindowMinimized),
                "Close minimises");
            dialog->showNormal();
            QTest::qWait(300);
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTest::qWait(300);
            check(dialog->isVisible() && (dialog->windowState() & Qt::WindowMinimized),
                "Escape minimises");
            dialog->showNormal();
            QTest::qWait(300);
            check(!dialog->IsEnded(), "still running");
            menu = MenuOutsideTheLists(*dialog, true);
        });
        QCOMPARE(korvath.Run(*qApp), 0);
        QVERIFY2(check.Passed(), check.Text().constData());
        QCOMPARE(menu, (QStringList{"&About Korvath...", "Exit"}));
        QVERIFY(korvath.GetDialog()->IsEnded());
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
    }

    void aTrayStartedLaterTakesTheIconAndCloseHidesFromThenOn()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        KorvathWorld world;
        QVERIFY(world.IsReady());
        CKorvathApp korvath;
        korvath.SetExecuterTickMs(20);
        QProcess trayer;
        korvath_test::LoopChecks check;
        qint64 dockedAfterMs = -1;
        QTimer::singleShot(0, [&] {
            CMainDialog* dialog = korvath.GetDialog();
            WaitForTheFirstRefresh(dialog);
            check(dialog->isVisible(), "the dialog stays without a tray");
            check(DockedIcon() == nullptr, "no icon docked without a tray");

            trayer.start("trayer", {"--edge", "bottom", "--align", "right", "--widthtype",
                                       "request", "--expand", "false"});
            check(trayer.waitForStarted(10000), "trayer started");
            // The three seconds run from the moment the tray is there, not from trayer's start.
            check(quillon::test::WaitForSystemTray(), "the tray is there");
            QElapsedTimer clock;
            clock.start();
            const bool docked = WaitFor([] { return DockedIcon() != nullptr; }, 3000);
            dockedAfterMs = clock.elapsed();
            check(docked, "the icon docked within three seconds");
            if (QWidget* icon = DockedIcon())
                check(icon->width() > 0 && icon->height() > 0, "the docked icon has a size");

            FindControl<QPushButton>(dialog, CMainDialog::IDC_CLOSE)->click();
            check(dialog->isHidden(), "Close hides");
            if (QWidget* icon = DockedIcon()) {
                QTest::mouseDClick(icon, Qt::LeftButton);
                check(WaitFor([&] { return dialog->isVisible(); }, 2000), "the icon opens it");
            }
            QTest::keyClick(dialog, Qt::Key_Escape);
            check(dialog->isHidden(), "Escape hides");
            korvath.GetTray()->GetMenu()->actions().at(2)->trigger();
        });
        const int status = korvath.Run(*qApp);
        // Only the trayer this test started, by its process id.
        trayer.terminate();
        if (!trayer.waitForFinished(5000))
            trayer.kill();
        trayer.waitForFinished(5000);
        QCOMPARE(status, 0);
        QVERIFY2(check.Passed(), check.Text().constData());
        qInfo("the icon docked %lld ms after the tray came", static_cast<long long>(dockedAfterMs));
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
    }
};

QUILLON_GUI_TEST(LateTrayTest)
#include "LateTrayTest.moc"
