// "About Parvelle": its version line in both forms, its labels and links, and a link's click.

#include "GuiTest.h"

#include "app/controls/HyperLink.h"
#include "app/frame/AboutDlg.h"
#include "model/app/AppSettings.h"
#include "platform/system/ProductVersion.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QPushButton>

class AboutDlgTest : public QObject {
    Q_OBJECT

private slots:
    void versionForms();
    void labelsAndLinks();
};

// FormatVersion drops the third part when it is zero: 1, 0, 2, 35 gives "Version 1.0.2    (b35)",
// while 1, 0, 0, 35 gives "Version 1.0    (b35)".
void AboutDlgTest::versionForms()
{
    QCOMPARE(parvelle::CAboutDlg::FormatVersion(1, 0, 2, 35), std::string("Version 1.0.2    (b35)"));
    QCOMPARE(parvelle::CAboutDlg::FormatVersion(1, 0, 0, 35), std::string("Version 1.0    (b35)"));
    // With a version set for testing, the label with id 1077 shows it in the same form.
    quillon::SetProductVersionForTesting("1.0.2.35");
    {
        parvelle::CAboutDlg dialog;
        QCOMPARE(quillon::FindControl<QLabel>(&dialog, 1077)->text(), QString("Version 1.0.2    (b35)"));
    }
    // The empty string resets the testing version, so that later dialogs read the real one.
    quillon::SetProductVersionForTesting(std::string());
    // A file without a version.
    parvelle::CAboutDlg none(nullptr, "/bin/true");
    QCOMPARE(none.GetVersionText(), std::string("Version 0.0    (b0)"));
}

void AboutDlgTest::labelsAndLinks()
{
    std::vector<std::string> opened;
    // The launcher only records the target and reports 0 to done, so a click opens nothing.
    CHyperLink::SetLauncher([&](const std::string& target, std::function<void(int)> done) {
        opened.push_back(target);
        done(0);
    });
    parvelle::CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("About Parvelle"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Website:", "E-Mail:", "Support:", "Parvelle"})
        QVERIFY2(labels.contains(text), text);
    auto* site = quillon::FindControl<CHyperLink>(&dialog, 1078);
    auto* mail = quillon::FindControl<CHyperLink>(&dialog, 1018);
    auto* help = quillon::FindControl<CHyperLink>(&dialog, 1079);
    QVERIFY(site && mail && help);
    QCOMPARE(help->GetLinkTarget(), CAppSettings::GetHelpUrl());
    QVERIFY(mail->GetLinkTarget().rfind("mailto:", 0) == 0);
    for (CHyperLink* link : {site, mail, help}) {
        // Each link shows its own target both as its text and as its tooltip.
        QCOMPARE(link->text().toStdString(), link->GetLinkTarget());
        QCOMPARE(link->toolTip().toStdString(), link->GetLinkTarget());
    }
    dialog.show();
    // A click near the help link's top-left corner must launch exactly one target, the help URL.
    QTest::mouseClick(help, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(opened, std::vector<std::string>{CAppSettings::GetHelpUrl()});
    QVERIFY(quillon::FindControl<QPushButton>(&dialog, 1));
    // Resetting the launcher keeps later code from calling this lambda, which refers to the local
    // vector.
    CHyperLink::SetLauncher(nullptr);
}

QUILLON_GUI_TEST(AboutDlgTest)
#include "AboutDlgTest.moc"
