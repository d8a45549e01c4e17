// Korvath in this process under a virtual X display with a real notification area (trayer): the
// icon docked with its tip, the dialog hidden after its first refresh, a double click on the docked
// icon, the icon's menu and its commands, the idle icon, and Exit.

#include "GuiTest.h"
#include "KorvathWorld.h"

#include "tray/KorvathApp.h"
#include "tray/MainDialog.h"
#include "tray/SystemTray.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QElapsedTimer>
#include <QTimer>

using korvath_test::KorvathWorld;
using quillon::test::WaitFor;

namespace {

// Qt's own widget that shows the icon in an XEmbed tray.
QWidget* DockedIcon()
{
    for (QWidget* widget : QApplication::allWidgets()) {
        if (QString(widget->metaObject()->className()) == "QSystemTrayIconSys" &&
            widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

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
        QStringList failures;
        auto check = [&failures](bool ok, const char* what) {
            if (!ok)
                failures << what;
        };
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
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(", ")));
        QVERIFY(!korvath.GetDialog()->GetExecuter()->IsRunning());
    }
};

QUILLON_GUI_TEST(TrayTest)
#include "TrayTest.moc"
