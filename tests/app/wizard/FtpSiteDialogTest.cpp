// "Connection Props" as the wizard pages open it for an FTP point: the form gets the point's site,
// and the point takes the form's site on OK only.

#include "GuiTest.h"
#include "WizardTestUi.h"

#include "app/wizard/FtpSiteDialog.h"
#include "app/wizard/PageDestination.h"
#include "engine/job/ZemItem.h"
#include "ui/controls/ControlIds.h"
#include "ui/sheet/SheetHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using quillon::FindControl;

namespace {

// Once the next modal dialog is up: its host address edit (1003 of the form) shows what it got,
// "ftp.example.org" is typed over it and the button answers.
void AnswerConnectionProps(std::string& shown, int button)
{
    QTimer::singleShot(0, [&shown, button] {
        quillon::test::WaitFor([] { return QApplication::activeModalWidget() != nullptr; });
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        if (auto* host = FindControl<QLineEdit>(dialog, 1003)) {
            shown = host->text().toStdString();
            host->selectAll();
            QTest::keyClicks(host, "ftp.example.org");
        }
        FindControl<QPushButton>(dialog, button)->click();
    });
}

} // namespace

class FtpSiteDialogTest : public QObject {
    Q_OBJECT
private slots:
    void DestinationTakesTheSiteOnOkOnly();
};

void FtpSiteDialogTest::DestinationTakesTheSiteOnOkOnly()
{
    quillon::test::CWizardTestUi ui;
    CZemItem item;
    item.SetDefaults();
    item.GetToPoint().SetType(CTansPoint::kFtpSite);
    item.GetToPoint().GetLogin().SetHostAddress("old.example.org");
    CPageDestination page(&item);
    quillon::CSheetHost sheet("Properties");
    sheet.AddPage(&page);
    sheet.Prepare();
    sheet.show();
    if (!quillon::HasFtpSiteDialog()) {
        // Without the FTP dialogs the site stays as it was and no name is made.
        FindControl<QPushButton>(&page, 1004)->click();
        QCOMPARE(item.GetToPoint().GetLogin().GetHostAddress(), std::string("old.example.org"));
        QCOMPARE(item.GetToPoint().GetName(), std::string());
        return;
    }
    std::string shown;
    AnswerConnectionProps(shown, quillon::kIdCancel);
    FindControl<QPushButton>(&page, 1004)->click();
    QCOMPARE(shown, std::string("old.example.org"));
    QCOMPARE(item.GetToPoint().GetLogin().GetHostAddress(), std::string("old.example.org"));
    QCOMPARE(item.GetToPoint().GetName(), std::string());
    AnswerConnectionProps(shown, quillon::kIdOk);
    FindControl<QPushButton>(&page, 1004)->click();
    QCOMPARE(item.GetToPoint().GetLogin().GetHostAddress(), std::string("ftp.example.org"));
    QCOMPARE(item.GetToPoint().GetName(), std::string("To"));
    QCOMPARE(FindControl<QLineEdit>(&page, 1005)->text(),
        QString::fromStdString(item.GetToPoint().GetLocation()));
}

QUILLON_GUI_TEST(FtpSiteDialogTest)
#include "FtpSiteDialogTest.moc"
