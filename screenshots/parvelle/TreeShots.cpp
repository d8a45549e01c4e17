// The solution tree page on the sample solution, with a disabled destination and a selection.

#include "screenshots/Shots.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/tree/FrmLeftView.h"
#include "app/tree/LeftTreeCtrl.h"
#include "model/app/AppSettings.h"

void SolutionTreeShots(const ShotTaker& shots)
{
    // Parvelle's main window shows the page too from now on.
    RegisterSolutionTreePage();
    // The host is 260 by 300, and the page is placed to fill it exactly.
    QWidget host;
    host.resize(260, 300);
    CZemDoc doc(nullptr);
    auto* page = new CFrmLeftView(&doc, &host);
    doc.GetLeftPages().AddPage(5, page, &host);
    doc.GetLeftPages().ShowPage(5);
    doc.GetLeftPages().PlacePage(page, 0, 0, 260, 300);
    host.show();
    doc.OnNewDocument();
    CProject project;
    project.SetPath(CAppSettings::GetProjectsFolder() + "SampleProject.dat");
    doc.OpenProject(project);
    if (CZemNode* root = doc.GetRoot()) {
        auto* graphics = dynamic_cast<CZemNode*>(root->FindByName("FromGraphics"));
        if (graphics) {
            // Only the first child of "FromGraphics" is disabled.
            if (auto* off = dynamic_cast<CZemNode*>(graphics->GetChildren().GetHead()))
                off->SetDisabled(true);
            // Notifying the whole solution as loaded after the change makes the page rebuild with
            // the disabled node, before the tree is expanded and "FromGraphics" is selected.
            doc.NotifyAll(nullptr, kChangeSolutionLoaded);
            page->GetTree()->expandAll();
            page->GetTree()->setCurrentItem(
                page->GetTreeControl().GetItem(graphics->GetTreeItem()));
        }
    }
    shots.save("parvelle-Solution-tree.png", &host);
    // Clearing the modified flags keeps the disabled node and the loaded sample from being treated
    // as unsaved changes.
    doc.SetModifiedFlag(false);
    if (doc.GetRoot())
        doc.GetRoot()->ClearModifiedTree();
}
