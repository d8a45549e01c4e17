#pragma once
// Parvelle's application: start-up (settings, the single-instance guard, the log, the user's data,
// the engine, the document template, the command line, the main window) and shut-down (the
// document first, then the engine's connection, the log and the settings), and the commands of
// the application itself.

#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "engine/db/VrexEngine.h"
#include "ui/commands/CommandTarget.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CCheckInstance;
class CMainFrame;
class CZemDoc;

class CZemApp : public QObject, public quillon::CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kRecentFiles = 4;

    CZemApp();
    ~CZemApp() override;

    // arguments: the program's own (Qt has taken its options); at most one, a solution file. FALSE
    // ends the program; then ExitInstance has run already where the start got that far.
    bool InitInstance(const QStringList& arguments);
    int ExitInstance();

    // The About box (its window comes with the frame).
    void SetAboutHandler(std::function<void()> handler) { m_about = std::move(handler); }
    // Opens the file (an empty path makes a new document); the document asks about its changes
    // first.
    bool OpenDocumentFile(const std::string& path);
    void OnFileNew();

    CVrexEngine& GetEngine() { return m_engine; }
    CRecentFileList& GetRecentFiles() { return m_recentFiles; }
    CSingleDocTemplate* GetTemplate() const { return m_pTemplate.get(); }
    CZemDoc* GetDocument() const;
    CMainFrame* GetMainFrame() const;

    // SIGTERM and SIGINT close the main window as its close box does.
    void InstallSignalHandlers();

private:
    void AddCommands();
    // The dialogs the document's commands run.
    void InstallDialogs();

    CVrexEngine m_engine;
    CRecentFileList m_recentFiles{kRecentFiles};
    std::unique_ptr<CCheckInstance> m_pInstance;
    std::unique_ptr<CSingleDocTemplate> m_pTemplate;
    std::function<void()> m_about;
    bool m_bExited = false;
    bool m_bStarted = false;
    // A terminating signal that came while the program was starting.
    bool m_bCloseRequested = false;
};

// Puts the real sheets (the setup wizard sheet and "Schedule") behind the document's sheet seam,
// and the document's wizard behind the Wizard command.
void InstallDocumentSheets();
