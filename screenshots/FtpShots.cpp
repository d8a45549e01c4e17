/*
 * Builds the FTP connection dialog, its template and browse panels, the site page and the message
 * boxes of Test and Delete against a local FTP server fixture, and hands each to the caller's save
 * function. Shots first fills the fixture's folders and the template file of the temporary home,
 * then drives the dialog through the Test button three times with a good, a refused and a failing
 * login, and restores the good login before opening the panels. ShootBox polls for the modal box
 * that an action opens, grabs it and answers it, so the run never waits on a person. Failures to
 * find a box are collected into one result, while a thrown exception is caught at the entry point
 * and also reported as false.
 */
#include "FtpShots.h"

#include "app/ftp/FtpBrowseDlg.h"
#include "app/ftp/FtpConnectionDlg.h"
#include "app/ftp/FtpPropDlg.h"
#include "app/ftp/FtpSiteView.h"
#include "app/ftp/FtpTreeDlg.h"
#include "app/ftp/TreeTemplDlg.h"
#include "model/app/AppSettings.h"
#include "app/ftp/FtpDlgTestSupport.h" // the tests' site helpers, from tests/
#include "support/FtpServerFixture.h"
#include "support/TempHome.h"
#include "ui/controls/ControlIds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Returns the first item anywhere in the tree whose text matches exactly, or null when none does,
// so the callers can test before expanding.
QTreeWidgetItem* Find(QTreeWidget* tree, const char* text)
{
    // MatchRecursive reaches nested items such as a folder two levels down, not only the top
    // level.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs act, which opens a box; the box is saved and closed, whatever its buttons.
bool ShootBox(const SaveShot& save, const QString& file, const std::function<void()>& act)
{
    // The poll can only fire while an event loop runs, so the box is found from inside the loop
    // its modal dialog runs while act has not yet returned.
    bool grabbed = false;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            // After five seconds with no box the poll stops, so an action that opens nothing does
            // not leave the timer running.
            if (clock.elapsed() > 5000)
                poll.stop();
            return;
        }
        poll.stop();
        save(file, box);
        grabbed = true;
        // No, where the box asks: nothing is deleted for a picture.
        if (QAbstractButton* no = box->button(QMessageBox::No))
            no->click();
        else
            box->done(0);
    });
    // Checking every 10 ms catches the box soon after it appears.
    poll.start(10);
    act();
    // A missing box is reported and returned, and the caller folds it into its overall result.
    if (!grabbed)
        std::fprintf(stderr, "screenshots: no box for %s\n", qPrintable(file));
    return grabbed;
}

// The dialog with its panels as they lie on the screen, in one picture.
void SaveSideBySide(const SaveShot& save, const QString& file, const std::vector<QWidget*>& windows)
{
    // The union of all frames, for example a window at x 0 to 200 and another at x 300 to 700,
    // gives a 700-pixel-wide picture in which the second is drawn at x 300.
    QRect all;
    for (QWidget* window : windows)
        all = all.united(window->frameGeometry());
    QPixmap picture(all.size());
    picture.fill(QColor(200, 200, 200));
    QPainter painter(&picture);
    for (QWidget* window : windows)
        painter.drawPixmap(window->geometry().topLeft() - all.topLeft(), window->grab());
    painter.end();
    // The composed picture goes into a shown label because save takes a widget, not a pixmap.
    QLabel label;
    label.setPixmap(picture);
    label.resize(picture.size());
    label.show();
    save(file, &label);
}

// Writes FtpTemplate.txt into the projects folder of the temporary home before the dialog is
// built; the nested NODE elements form groups holding sites.
void WriteSampleTemplates()
{
    const fs::path folder = CAppSettings::GetProjectsFolder();
    fs::create_directories(folder);
    WriteTextFile(folder / "FtpTemplate.txt",
        "<NODE name='My Ftp Sites' type='1' guid='{5F0C7C2A-0000-4000-8000-000000000001}'>"
        "<NODE name='Office' type='2'>"
        "<NODE name='Backup server' type='3' op='0=Backup server;1=127.0.0.1;2=alice;4=21;5=1;6=/home/alice/;7=3;'></NODE>"
        "<NODE name='Web shop' type='3' op='0=Web shop;1=shop.example.test;2=upload;4=21;5=1;6=/htdocs/;7=3;'></NODE>"
        "</NODE>"
        "<NODE name='Home' type='2'>"
        "<NODE name='Photo archive' type='3' op='0=Photo archive;1=nas.home.test;2=me;4=2121;5=0;6=/photos/;7=5;'></NODE>"
        "</NODE>"
        "<NODE name='Public mirror' type='3' op='0=Public mirror;1=mirror.example.test;4=21;5=1;6=/pub/;7=3;'></NODE>"
        "</NODE>");
}

// Keeps the helper's login to the fixture and replaces only the host name, so the pictures show a
// readable name.
CFtpLoginInfo SampleSite(const FtpServerFixture& server, const char* remotePath)
{
    CFtpLoginInfo login = ftptest::SiteLogin(server, remotePath);
    login.SetHostName("Backup server");
    return login;
}

// Returns false when any box was not grabbed or when the template or browse panel is missing after
// its toggle was clicked.
bool Shots(const SaveShot& save)
{
    FtpServerFixture server;
    WriteTextFile(server.UserHome() / "docs" / "report.odt", "report");
    WriteTextFile(server.UserHome() / "docs" / "budget.ods", "budget");
    WriteTextFile(server.UserHome() / "docs" / "2024" / "notes.txt", "notes");
    WriteTextFile(server.UserHome() / "readme.txt", "read me");
    WriteTextFile(server.Root() / "pub" / "release.tar.gz", "release");
    WriteSampleTemplates();

    CFtpConnectionDlg dialog;
    dialog.GetPropDlg()->GetLoginInfo().Copy(SampleSite(server, "/home/alice/docs/"));
    dialog.GetPropDlg()->UpdateData(false);
    dialog.move(300, 120);
    dialog.show();
    save("parvelle-Connection-Props.png", &dialog);

    // Each ShootBox call stands before && ok so it runs even after an earlier failure.
    bool ok = ShootBox(save, "parvelle-Success-test.png", [&] {
        quillon::FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTestId)->click();
    });
    dialog.GetPropDlg()->GetLoginInfo().SetRemotePath(CFtpPath("/home/alice/nowhere/"));
    ok = ShootBox(save, "parvelle-Ftp-Test-refused-folder.png", [&] {
        quillon::FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTestId)->click();
    }) && ok;
    // The password is changed on top of the refused folder, and both are undone by the Copy below.
    dialog.GetPropDlg()->GetLoginInfo().SetPassword("wrong");
    ok = ShootBox(save, "parvelle-FAIL-test.png", [&] {
        quillon::FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTestId)->click();
    }) && ok;
    dialog.GetPropDlg()->GetLoginInfo().Copy(SampleSite(server, "/home/alice/docs/"));
    dialog.GetPropDlg()->UpdateData(false);

    quillon::FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kTemplateToggleId)->click();
    quillon::FindControl<QPushButton>(&dialog, CFtpConnectionDlg::kBrowseToggleId)->click();
    CTreeTemplDlg* templates = dialog.GetTemplatePanel();
    CFtpBrowseDlg* browse = dialog.GetBrowsePanel();
    // Either panel missing ends the run here with no further pictures.
    if (!templates || !browse)
        return false;
    templates->GetTree()->expandAll();
    templates->GetTree()->setCurrentItem(Find(templates->GetTree(), "Office"));
    QTreeWidget* tree = browse->GetTreeDlg()->GetTree();
    // Each level is expanded before the next is searched, so the nested folders are in the tree
    // when Find looks for them.
    if (QTreeWidgetItem* home = Find(tree, "home")) {
        home->setExpanded(true);
        if (QTreeWidgetItem* alice = Find(tree, "alice")) {
            alice->setExpanded(true);
            if (QTreeWidgetItem* docs = Find(tree, "docs")) {
                docs->setExpanded(true);
                tree->setCurrentItem(docs);
            }
        }
    }
    save("parvelle-Ftp-Profile.png", templates);
    // Lets pending events run between the template grab and the browse grab.
    QCoreApplication::processEvents();
    save("parvelle-Browse-for-Ftp-folder.png", browse);
    SaveSideBySide(save, "parvelle-Connection-Props-panels.png", {templates, &dialog, browse});

    tree->setCurrentItem(Find(tree, "readme.txt"));
    // OnDelete asks before deleting, and ShootBox answers No, so readme.txt stays on the server.
    ok = ShootBox(save, "parvelle-Delete-file.png", [&] { browse->GetTreeDlg()->OnDelete(); }) && ok;

    // The contents of the "Ftp Site" page, as the main window will hold them.
    CFtpSiteView page;
    page.resize(420, 300);
    page.show();
    page.ShowFtpSite(SampleSite(server, "/home/alice/"));
    QTreeWidget* pageTree = page.GetTreeDlg()->GetTree();
    if (QTreeWidgetItem* docs = Find(pageTree, "docs")) {
        docs->setExpanded(true);
        pageTree->setCurrentItem(Find(pageTree, "budget.ods"));
    }
    save("parvelle-Ftp-Site-page.png", &page);
    return ok;
}

} // namespace

bool ParvelleFtpShots(const SaveShot& save)
{
    try {
        return Shots(save);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshots: FTP windows: %s\n", error.what());
        return false;
    }
}
