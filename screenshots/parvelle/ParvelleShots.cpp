// Parvelle's windows with sample data: the Solution Manager and its boxes, "Enter Name", "Log".

#include "screenshots/Shots.h"

#include "app/log/LogFileDlg.h"
#include "app/project/EnterNameDlg.h"
#include "app/project/ProjectDlg.h"
#include "app/shell/ShellBrowseView.h"
#include "app/shell/ShellFolderView.h"
#include "app/shell/ShellTreeCtrl.h"
#include "model/app/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QFile>
#include <QListWidget>

namespace {

// WriteOnly truncates an existing file; a file that cannot be opened is skipped without a word,
// and QFile closes it when it goes out of scope.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Twelve project files, each holding only a root node, give the Solution Manager a full list to
// show.
void SolutionShots(const ShotTaker& shots)
{
    const QString projects = QString::fromStdString(CAppSettings::GetProjectsFolder());
    QDir().mkpath(projects);
    for (const char* name : {"Home", "Office", "Photos", "Music", "Letters", "Accounts", "Garden",
             "Club website", "Travel 2024", "Recipes", "Laptop", "School"})
        WriteFile(projects + name + ".dat", "<NODE  name='ROOT' ></NODE>");

    {
        CProjectDlg dialog;
        dialog.InitDialog();
        dialog.show();
        QListWidget* list = dialog.GetList();
        // value(0) yields null when no item matches, and setCurrentItem(nullptr) then leaves no
        // current item.
        list->setCurrentItem(list->findItems("Office", Qt::MatchExactly).value(0));
        shots.save("parvelle-Solution-Manager.png", &dialog);
        shots.grabBox("parvelle-Remove-the-project.png", [&] { dialog.OnRemove(); });
        // "home" differs from the existing "Home" only in case, and the picture's name is that of
        // the name-exists warning.
        shots.grabBox("parvelle-Warning-name-exists.png",
            [&] { dialog.RenameStep(dialog.GetSelected(), "home"); });
        // With no selection, OnOpen shows the box asking for a project to be selected.
        list->clearSelection();
        shots.grabBox("parvelle-Select-the-project.png", [&] { dialog.OnOpen(); });
    }
    {
        CEnterNameDlg dialog;
        // The name is set before InitDialog so that the dialog starts with it filled in.
        dialog.SetName("Office");
        dialog.InitDialog();
        dialog.show();
        shots.save("parvelle-Enter-Name.png", &dialog);
    }
}

void LogShots(const ShotTaker& shots)
{
    // Two monthly log files are written into the database folder so that the Log dialog lists more
    // than one; the second carries a full run.
    const QString database = QString::fromStdString(CAppSettings::GetDatabaseFolder());
    QDir().mkpath(database);
    WriteFile(database + "Parvelle_2024_02.log", "Start      : '02/27/2024 08:00:01'\r\n");
    WriteFile(database + "Parvelle_2024_03.log",
        "Start      : '03/14/2024 08:29:58'  Parvelle 1.0                                      \r\n"
        "OS         : Debian GNU/Linux 12 (bookworm)                                          \r\n"
        "03/14/2024 08:30:00 Docs-Backup: started\r\n"
        "03/14/2024 08:30:01 Copy /home/anna/Documents/letter.odt -> /media/backup/Docs/letter.odt\r\n"
        "03/14/2024 08:30:01 Copy /home/anna/Documents/taxes 2023.ods -> /media/backup/Docs/taxes 2023.ods\r\n"
        "03/14/2024 08:30:02 Docs-Backup: 2 files, 48,210 bytes, no errors\r\n"
        "Exit       : '03/14/2024 17:45:12'\r\n");
    CLogFileDlg dialog;
    dialog.InitDialog();
    dialog.show();
    // The list is found by its object name, which is the number of its control id.
    auto* list = dialog.findChild<QListWidget*>(QString::number(CLogFileDlg::kIdList));
    list->setCurrentItem(list->findItems("Parvelle_2024_03.log", Qt::MatchExactly).value(0));
    shots.save("parvelle-Log.png", &dialog);
}

// The folder page over a small home folder, in each view mode and with a folder that is not there.
void FolderPageShots(const ShotTaker& shots)
{
    const QString root = QDir::homePath() + "/Documents";
    // Six folders, one of them hidden by its leading dot, and six files of 1234 bytes each.
    for (const char* folder : {"Letters/2023", "Letters/2024", "Photos/Holiday", "Taxes", ".private",
             "Music"})
        QDir().mkpath(root + "/" + folder);
    for (const char* file : {"budget.ods", "letter to the club.odt", "notes.txt", "photo.png",
             "scan.pdf", "backup.zip"})
        WriteFile(root + "/" + file, QByteArray(1234, 'x'));

    CShellBrowseView page;
    page.resize(640, 320);
    page.show();
    page.ShowFolder(root);
    page.GetTree()->topLevelItem(0)->child(1)->setExpanded(true);
    QFileSystemModel* model = page.GetFolderView()->GetModel();
    QElapsedTimer clock;
    clock.start();
    // The model lists in the background.
    while (model->rowCount(model->index(root)) < 10 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Each entry pairs a view command with the picture taken right after it, so the four modes are
    // shot in this order.
    const struct {
        int command;
        const char* file;
    } modes[] = {
        {CShellBrowseView::ID_VIEW_SMALLICON, "parvelle-Folder-page-Icons.png"},
        {CShellBrowseView::ID_VIEW_LARGEICON, "parvelle-Folder-page-Large-Icons.png"},
        {CShellBrowseView::ID_VIEW_LIST, "parvelle-Folder-page-List.png"},
        {CShellBrowseView::ID_VIEW_DETAILS, "parvelle-Folder-page-Details.png"},
    };
    for (const auto& mode : modes) {
        page.RunCommand(mode.command);
        shots.save(mode.file, &page);
    }
    // "Old backups" is never created, so the page shows a folder that is not there.
    page.ShowFolder(root + "/Old backups");
    shots.save("parvelle-Folder-page-Wrong-folder.png", &page);
}

} // namespace

void ParvelleShots(const ShotTaker& shots)
{
    // SolutionTreeShots registers the tree page before MainWindowShots, so the main window's
    // pictures show that page; BrowsePageShots comes last and registers its own pages.
    SolutionShots(shots);
    LogShots(shots);
    FolderPageShots(shots);
    SolutionTreeShots(shots);
    MainWindowShots(shots);
    CommandShots(shots);
    BrowsePageShots(shots);
}
