// Parvelle's main window on the sample solution and the boxes of its start and its document.

#include "screenshots/Shots.h"

#include "app/doc/ZemDoc.h"
#include "app/frame/MainFrame.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "database/setup/DatabaseSetup.h"
#include "model/app/AppSettings.h"
#include "platform/UiService.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>
#include <string>

// Parvelle's main window on a fresh home, and the boxes of its start and its document.
void MainWindowShots(const ShotTaker& shots)
{
    std::string error;
    if (!PrepareUserData(error))
        std::fprintf(stderr, "screenshots: %s\n", error.c_str());
    CAppSettings::LoadSettings();
    CRecentFileList recent(4);
    CSingleDocTemplate docTemplate([] { return std::make_unique<CZemDoc>(nullptr); },
        [&recent](CDocument* document) -> CFrameWnd* {
            return new CMainFrame(static_cast<CZemDoc*>(document), nullptr, &recent);
        },
        &recent);
    docTemplate.OpenDocumentFile(std::string());
    auto* frame = static_cast<CMainFrame*>(docTemplate.GetFrame());
    auto* doc = static_cast<CZemDoc*>(docTemplate.GetDocument());
    frame->resize(900, 620);
    frame->show();
    doc->SelectNode(static_cast<CZemNode*>(doc->GetRoot()->FindByName("FromMy SourceFiles")));
    shots.save("parvelle-SampleProject - Parvelle.png", frame);
    shots.grabBox("parvelle-Save data.png", [doc] { doc->SaveModified(); });

    shots.grabBox("parvelle-Parvelle-already-running.png", [] {
        quillon::Ui().MessageBox(nullptr, "The application is already running", "Parvelle",
            quillon::kBoxOk, quillon::kIconWarning);
    });
    const std::string broken = CAppSettings::GetProjectsFolder() + "Broken.dat";
    QFile file(QString::fromStdString(broken));
    if (file.open(QIODevice::WriteOnly))
        file.write("this is no solution");
    file.close();
    shots.grabBox("parvelle-Error-unreadable-solution.png", [doc, broken] { doc->OnOpenDocument(broken); });
    doc->SetModifiedFlag(false);
    if (doc->GetRoot())
        doc->GetRoot()->ClearModifiedTree();
    QFile::remove(QString::fromStdString(broken));
}
