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
class QSocketNotifier;
namespace quillon {
class IUiService;
}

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

    // Takes SIGTERM, SIGINT and SIGHUP over, all three at once (main does so before anything
    // else, while the process has no other thread that could take one by its default action).
    // One that comes before InstallSignalHandlers waits for it.
    static void CatchEndSignals();
    // SIGTERM, SIGINT and SIGHUP (the terminal it was started from closed; unless started with
    // nohup) end the program without asking anyone (EndWithoutAsking); takes them over first
    // where main has not.
    void InstallSignalHandlers();
    // Ends the program with no one there to answer: from now on no box is shown (each is written
    // to the log and answered Cancel, else No, else OK), the dialogs and menus open now are
    // cancelled, the document saves its unsaved changes as the "Yes" of "Save changes?" would and
    // says so in the log, a run is stopped as Exit stops it, and the main window closes.
    // reason names the cause in the log ("SIGTERM").
    void EndWithoutAsking(const std::string& reason);
    bool IsEndingWithoutAsking() const { return !m_strEndReason.empty(); }

private:
    void AddCommands();
    // The dialogs the document's commands run.
    void InstallDialogs();
    // The next step of EndWithoutAsking, again until the main window is closed.
    void ContinueEnding();

    CVrexEngine m_engine;
    CRecentFileList m_recentFiles{kRecentFiles};
    std::unique_ptr<CCheckInstance> m_pInstance;
    std::unique_ptr<CSingleDocTemplate> m_pTemplate;
    std::function<void()> m_about;
    bool m_bExited = false;
    bool m_bStarted = false;
    // Set by EndWithoutAsking.
    std::string m_strEndReason;
    std::unique_ptr<quillon::IUiService> m_pEndingUi;
    quillon::IUiService* m_pUiBefore = nullptr;
    // The notifier on the signal pipe's read end.
    QSocketNotifier* m_pSignalNotifier = nullptr;
};

// Puts the real sheets (the setup wizard sheet and "Schedule") behind the document's sheet seam,
// and the document's wizard behind the Wizard command.
void InstallDocumentSheets();
