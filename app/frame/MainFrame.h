#pragma once
// Parvelle's main window: the title, menu 128 with its accelerators, the command routing of the
// program, the document's part of the activation, and closing.

#include "app/sdi/FrameWnd.h"

#include <QMenu>

namespace quillon {
class CCommandRouter;
}
class CRecentFileList;
class CZemDoc;

class CMainFrame : public CFrameWnd {
    Q_OBJECT
public:
    // app is the last command target (the application); recentFiles fills the File menu.
    CMainFrame(CZemDoc* document, quillon::CCommandTarget* app, CRecentFileList* recentFiles,
        QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Opens "CurProject" after a new document; after a file opened by path only tells the views
    // (code 18), so that file is read once.
    void ActivateFrame(bool openedByPath) override;
    QString GetProgramName() const override { return "Parvelle"; }

    quillon::CCommandRouter& GetRouter() const { return *m_pRouter; }
    CZemDoc* GetDocument() const;
    // The command targets in the program's order: the pages of the active view's page set, that
    // view, the document, the frame, the application.
    std::vector<quillon::CCommandTarget*> CommandTargets() const;
    QMenu* GetFileMenu() const { return m_pFileMenu; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void FillRecentFiles();
    void OnRunEnded();

    quillon::CCommandRouter* m_pRouter;
    quillon::CCommandTarget* m_pApp;
    CRecentFileList* m_pRecentFiles;
    QMenu* m_pFileMenu = nullptr;
    QAction* m_pRecentAnchor = nullptr;
    std::vector<QAction*> m_recentActions;
    // A close asked for during a run waits for the run's end.
    bool m_bCloseWhenRunEnds = false;
};
