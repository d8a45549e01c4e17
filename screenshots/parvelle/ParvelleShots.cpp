// Parvelle's windows with sample data: the Solution Manager and its boxes, "Enter Name", "Log".

#include "screenshots/Shots.h"

#include "app/log/LogFileDlg.h"
#include "app/project/EnterNameDlg.h"
#include "app/project/ProjectDlg.h"
#include "model/app/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QListWidget>

namespace {

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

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
        list->setCurrentItem(list->findItems("Office", Qt::MatchExactly).value(0));
        shots.save("parvelle-Solution-Manager.png", &dialog);
        shots.grabBox("parvelle-Remove-the-project.png", [&] { dialog.OnRemove(); });
        shots.grabBox("parvelle-Warning-name-exists.png",
            [&] { dialog.RenameStep(dialog.GetSelected(), "home"); });
        list->clearSelection();
        shots.grabBox("parvelle-Select-the-project.png", [&] { dialog.OnOpen(); });
    }
    {
        CEnterNameDlg dialog;
        dialog.SetName("Office");
        dialog.InitDialog();
        dialog.show();
        shots.save("parvelle-Enter-Name.png", &dialog);
    }
}

void LogShots(const ShotTaker& shots)
{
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
    auto* list = dialog.findChild<QListWidget*>(QString::number(CLogFileDlg::kIdList));
    list->setCurrentItem(list->findItems("Parvelle_2024_03.log", Qt::MatchExactly).value(0));
    shots.save("parvelle-Log.png", &dialog);
}

} // namespace

void ParvelleShots(const ShotTaker& shots)
{
    SolutionShots(shots);
    LogShots(shots);
}
