// Once the program is quitting, the message pump says so. A class of its own: the quit request
// ends every later event loop of the process.

#include "GuiTest.h"

#include "ui/app/QtUiService.h"

class QtUiServiceQuitTest : public QObject {
    Q_OBJECT

private slots:
    void pumpAnswersFalseOnceTheProgramQuits()
    {
        quillon::CQtUiService service;
        quillon::SetUiService(&service);
        QVERIFY(quillon::Ui().PumpMessages());
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(qApp, &quit);
        QVERIFY(!quillon::Ui().PumpMessages());
        QVERIFY(!quillon::Ui().PumpMessages());
    }
};

QUILLON_GUI_TEST(QtUiServiceQuitTest)
#include "QtUiServiceQuitTest.moc"
