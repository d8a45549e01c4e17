// The application in this process: start-up with a file on the command line, a recent-file
// entry, Ctrl+N, and the end, which closes the connection after the document has gone.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "app/ZemApp.h"
#include "app/doc/AppCommands.h"
#include "app/doc/ChangeCodes.h"
#include "app/frame/MainFrame.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "support/RecordingUi.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandRouter.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <initializer_list>

class ZemAppTest : public QObject {
    Q_OBJECT

private slots:
    void startOpenRecentAndEnd();
    void namesInTheTitleAndTheRecentFilesAreEscaped();
};

namespace {

// A solution file of one project for each name, in the projects folder; the paths of those saved.
std::vector<std::string> SaveSolutions(std::initializer_list<const char*> names)
{
    std::vector<std::string> paths;
    for (const char* name : names) {
        const std::string path = CAppSettings::GetProjectsFolder() + name + ".dat";
        CZemNode root(std::string(name) + "Root", CObjNode::kSolution);
        AttachChildNode(&root, new CZemNode("P", CObjNode::kProject));
        root.RegenerateGuids(true);
        if (root.SaveToFile(path))
            paths.push_back(path);
    }
    return paths;
}

} // namespace

void ZemAppTest::startOpenRecentAndEnd()
{
    apptest::FreshHome();
    quillon::CRecordingUi ui;
    const std::vector<std::string> paths = SaveSolutions({"One", "Two"});
    QCOMPARE(paths.size(), size_t(2));
    CZemApp app;
    QVERIFY(app.InitInstance({"parvelle", QString::fromStdString(paths[0])}));
    CZemDoc* doc = app.GetDocument();
    QVERIFY(doc);
    QCOMPARE(doc->GetRoot()->GetName(), std::string("OneRoot"));
    QCOMPARE(app.GetMainFrame()->windowTitle(), QString("One - Parvelle"));
    QVERIFY(app.GetEngine().IsDatabaseOpen());
    QVERIFY(doc->IsDatabaseOpen());

    // Counting the loads from here on.
    apptest::HeardLog log;
    auto* view = new apptest::CRecordingView(doc, log);
    view->setParent(app.GetMainFrame());
    QVERIFY(app.OpenDocumentFile(paths[1]));
    QCOMPARE(app.GetRecentFiles().GetEntries(), (std::vector<std::string>{paths[1], paths[0]}));
    log.clear();
    // The second entry is the first file.
    QVERIFY(app.GetMainFrame()->GetRouter().Route(ID_FILE_MRU_FIRST + 1));
    QCOMPARE(doc->GetRoot()->GetName(), std::string("OneRoot"));
    QCOMPARE(std::count(log.begin(), log.end(), apptest::Heard{"view", kChangeSolutionLoaded, nullptr}), 1);
    QCOMPARE(app.GetRecentFiles().GetEntries().front(), paths[0]);

    // Ctrl+N reads "CurProject" (the file opened last) once.
    log.clear();
    QVERIFY(app.GetMainFrame()->GetRouter().Route(quillon::ID_FILE_NEW));
    QCOMPARE(std::count(log.begin(), log.end(), apptest::Heard{"view", kChangeSolutionLoaded, nullptr}), 1);
    QCOMPARE(doc->GetPathName(), paths[0]);

    // The document's engine leaves its loaded rows and statements behind; the end closes the
    // connection after the document.
    QVERIFY(doc->GetEngine().LoadSchedules());
    CSQLiteDatabase* database = app.GetEngine().GetDatabase();
    QCOMPARE(app.ExitInstance(), 0);
    QVERIFY(!database->IsOpen());
    QVERIFY(!app.GetDocument());
    QCOMPARE(CAppSettings::ReadSetting("CurProject"), paths[0]);
    QCOMPARE(CAppSettings::ReadSetting("LeftTab"), std::string("0"));
}

void ZemAppTest::namesInTheTitleAndTheRecentFilesAreEscaped()
{
    // Solution files named with a line break and a terminal's escape: the window's title and the
    // File menu's recent files show the names as the log writes them, and an entry opens its
    // very file.
    apptest::FreshHome();
    quillon::CRecordingUi ui;
    const std::vector<std::string> paths = SaveSolutions({"line\nbreak", "esc\x1b[31mred"});
    QCOMPARE(paths.size(), size_t(2));
    CZemApp app;
    QVERIFY(app.InitInstance({"parvelle", QString::fromStdString(paths[0])}));
    CMainFrame* frame = app.GetMainFrame();
    QCOMPARE(frame->windowTitle(), QString("line\\nbreak - Parvelle"));
    QVERIFY(app.OpenDocumentFile(paths[1]));
    QCOMPARE(frame->windowTitle(), QString("esc\\x1b[31mred - Parvelle"));
    QStringList recent;
    for (QAction* action : frame->GetFileMenu()->actions())
        if (action->text().startsWith("&1 ") || action->text().startsWith("&2 "))
            recent << action->text();
    const QString folder = QString::fromStdString(CAppSettings::GetProjectsFolder());
    QCOMPARE(recent, (QStringList{"&1 " + folder + "esc\\x1b[31mred.dat", "&2 " + folder + "line\\nbreak.dat"}));
    QVERIFY(frame->GetRouter().Route(ID_FILE_MRU_FIRST + 1));
    QCOMPARE(app.GetDocument()->GetRoot()->GetName(), std::string("line\nbreakRoot"));
    QCOMPARE(app.ExitInstance(), 0);
}

QUILLON_GUI_TEST(ZemAppTest)
#include "ZemAppTest.moc"
