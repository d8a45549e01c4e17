// The list of solution files: the scan, the unique names, and making, parking and copying files
// without ever replacing or truncating one.

#include "GuiTest.h"

#include "app/project/ProjectDoc.h"
#include "model/app/AppSettings.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <QListWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Entry names in the order the document iterates them.
std::vector<std::string> Names(const CProjectDoc& doc)
{
    std::vector<std::string> names;
    for (const CProject* project : doc)
        names.push_back(project->GetName());
    return names;
}

// Entry paths are the folder, one slash, then the file name, so expected paths are built from this
// prefix.
std::string Folder(const TempDir& dir)
{
    return dir.Str() + "/";
}

} // namespace

class ProjectDocTest : public QObject {
    Q_OBJECT

private slots:
    void emptySolutionTextIsExact()
    {
        // The exact text that New writes into a fresh file, pinned character for character, double
        // space included.
        QCOMPARE(kEmptySolutionText,
            std::string("<NODE  name='ROOT' value='' guid='' sibindex='0' type='1' modified='0' "
                        "state='0' doc='' ></NODE>"));
    }

    void scanListsDatFilesOfAnyCaseInNameOrder()
    {
        TempDir dir;
        // Files ending in .dat in any case count, names starting with a dot included; .dat.OFF,
        // .txt, .data and names with no extension do not.
        for (const char* name : {"b.dat", "A.DAT", "c.Dat", ".hidden.dat", "notes.txt", "x.dat.OFF",
                 "datless", "z.data"})
            WriteTextFile(dir.Path() / name, "x");
        // A folder named like a solution, and a link to that folder, are left out, while a link to
        // a solution file counts.
        fs::create_directory(dir.Path() / "folder.dat");
        fs::create_directory_symlink(dir.Path() / "folder.dat", dir.Path() / "link.dat");
        fs::create_symlink(dir.Path() / "b.dat", dir.Path() / "alias.dat");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        // Names drop the .dat extension, and ".hidden" comes first in the order.
        QCOMPARE(Names(doc), (std::vector<std::string>{".hidden", "A", "alias", "b", "c"}));
        QCOMPARE(doc.GetHead()->GetPath(), Folder(dir) + ".hidden.dat");
        // A rescan replaces the entries.
        fs::remove(dir.Path() / "b.dat");
        doc.Scan(dir.Str());
        // Four entries, not nine: a rescan replaces the list rather than adding to it.
        QCOMPARE(doc.GetCount(), size_t(4));
    }

    void scanWithoutFolderListsTheProjectsFolder()
    {
        // Scan with no folder uses the projects folder; paths are joined to it directly, so it
        // ends with a separator.
        const std::string projects = CAppSettings::GetProjectsFolder();
        fs::create_directories(projects);
        WriteTextFile(fs::path(projects) / "Home.dat", "x");
        CProjectDoc doc;
        doc.Scan();
        QCOMPARE(Names(doc), std::vector<std::string>{"Home"});
        QCOMPARE(doc.GetHead()->GetPath(), projects + "Home.dat");
        QCOMPARE(doc.GetFilePath("New"), projects + "New.dat");
        QCOMPARE(doc.GetFolder(), projects);
        fs::remove_all(projects);
        doc.Scan(); // a missing folder lists nothing
        QVERIFY(doc.IsEmpty());
    }

    void findByNameIgnoresCaseBeyondAscii()
    {
        TempDir dir;
        for (const char* name : {"Home.dat", "Ärger.dat"})
            WriteTextFile(dir.Path() / name, "x");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        // A lookup matches the whole name regardless of case, including Ä against ä.
        QVERIFY(doc.FindByName("home") == doc.GetAt(0));
        QVERIFY(doc.FindByName("ärger") == doc.GetAt(1));
        // A prefix of a name or an empty name matches nothing.
        QVERIFY(doc.FindByName("Hom") == nullptr);
        QVERIFY(doc.FindByName("") == nullptr);
    }

    void uniqueNamesCountFromZeroAndRunOutAfter199()
    {
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "x");
        WriteTextFile(dir.Path() / "home(0).dat", "x");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        // A free name comes back unchanged.
        QCOMPARE(doc.MakeUniqueName("Office").value(), std::string("Office"));
        // "home(0)" on disk takes HOME(0) when compared regardless of case, so HOME gets HOME(1);
        // the result keeps the caller's spelling.
        QCOMPARE(doc.MakeUniqueName("HOME").value(), std::string("HOME(1)"));
        for (int n = 1; n < 200; ++n)
            WriteTextFile(dir.Path() / ("Home(" + std::to_string(n) + ").dat"), "x");
        doc.Scan(dir.Str());
        // With the bare name and (0) to (199) all taken, no name is left and the optional is
        // empty.
        QVERIFY(!doc.MakeUniqueName("Home").has_value());
    }

    void createMakesExclusiveFilesWithTheEmptySolution()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        CProjectDoc doc;
        doc.Scan(dir.Str());
        CProject chosen;
        for (const char* expected : {"NewProject", "NewProject(0)", "NewProject(1)"}) {
            std::string name = "NewProject";
            // CreateProject writes back into name the name it used and points chosen at the new
            // file.
            CProject* made = doc.CreateProject(name, chosen);
            QVERIFY(made);
            QCOMPARE(name, std::string(expected));
            QCOMPARE(made->GetPath(), Folder(dir) + expected + ".dat");
            QCOMPARE(chosen.GetPath(), made->GetPath());
            QCOMPARE(ReadTextFile(made->GetPath()), kEmptySolutionText);
            // The new file is readable and writable by its owner only.
            QCOMPARE(fs::status(made->GetPath()).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
        }
        QCOMPARE(FolderEntries(dir.Path()),
            (std::vector<std::string>{"NewProject(0).dat", "NewProject(1).dat", "NewProject.dat"}));
        QVERIFY(ui.boxes.empty());
    }

    void createNeverTruncatesAFileTheListDoesNotKnow()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        CProjectDoc doc;
        doc.Scan(dir.Str());
        // The file appears after the scan, so the list does not know it; creating must fail
        // instead of truncating it.
        WriteTextFile(dir.Path() / "NewProject.dat", "made behind the list's back");
        CProject chosen;
        std::string name = "NewProject";
        QVERIFY(doc.CreateProject(name, chosen) == nullptr);
        QCOMPARE(ReadTextFile(dir.Path() / "NewProject.dat"), std::string("made behind the list's back"));
        QVERIFY(doc.IsEmpty());
        // After the failure, nothing is added, chosen stays empty, and the error box names the
        // full path.
        QVERIFY(chosen.GetPath().empty());
        QCOMPARE(FolderEntries(dir.Path()), std::vector<std::string>{"NewProject.dat"});
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].kind, std::string("error"));
        QVERIFY(ui.boxes[0].text.find(Folder(dir) + "NewProject.dat") != std::string::npos);
    }

    void createIntoAMissingFolderReportsAndMakesNothing()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        CProjectDoc doc;
        // Scanning a missing folder lists nothing; creating into it shows one box and does not
        // make the folder.
        doc.Scan(dir.Str() + "/missing");
        CProject chosen;
        std::string name = "NewProject";
        QVERIFY(doc.CreateProject(name, chosen) == nullptr);
        QCOMPARE(ui.boxes.size(), size_t(1));
        QVERIFY(doc.IsEmpty());
        QVERIFY(FolderEntries(dir.Path()).empty());
    }

    void createWithEveryNameTakenMakesNothing()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "NewProject.dat", "x");
        for (int n = 0; n < 200; ++n)
            WriteTextFile(dir.Path() / ("NewProject(" + std::to_string(n) + ").dat"), "x");
        const auto before = fs::last_write_time(dir.Path());
        CProjectDoc doc;
        doc.Scan(dir.Str());
        CProject chosen;
        std::string name = "NewProject";
        QVERIFY(doc.CreateProject(name, chosen) == nullptr);
        // With every numbered name taken, creating and cloning both return null without a box, and
        // the folder's modification time shows nothing was touched.
        QVERIFY(doc.CloneProject(*doc.FindByName("NewProject")) == nullptr);
        QCOMPARE(doc.GetCount(), size_t(201));
        QCOMPARE(FolderEntries(dir.Path()).size(), size_t(201));
        QVERIFY(fs::last_write_time(dir.Path()) == before);
        QVERIFY(ui.boxes.empty());
    }

    void removeParksTheFileReplacingAnOlderParkedOne()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "newer");
        WriteTextFile(dir.Path() / "Home.dat.OFF", "older");
        WriteTextFile(dir.Path() / "Office.dat", "office");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        // RemoveProject parks Home.dat as Home.dat.OFF, replacing the older parked file, and drops
        // the entry.
        QVERIFY(doc.RemoveProject(doc.FindByName("Home")));
        QCOMPARE(Names(doc), std::vector<std::string>{"Office"});
        QCOMPARE(ReadTextFile(dir.Path() / "Home.dat.OFF"), std::string("newer"));
        QCOMPARE(FolderEntries(dir.Path()), (std::vector<std::string>{"Home.dat.OFF", "Office.dat"}));
        QVERIFY(ui.boxes.empty());
    }

    void removeThatFailsKeepsTheEntry()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home");
        WriteTextFile(dir.Path() / "Gone.dat", "gone");
        // A non-empty folder already holds the parked name, so parking Home.dat fails; Gone.dat
        // has vanished since the scan, so its removal fails too.
        fs::create_directory(dir.Path() / "Home.dat.OFF");
        WriteTextFile(dir.Path() / "Home.dat.OFF" / "inside", "kept");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        fs::remove(dir.Path() / "Gone.dat");
        QVERIFY(!doc.RemoveProject(doc.FindByName("Home")));
        QVERIFY(!doc.RemoveProject(doc.FindByName("Gone")));
        QCOMPARE(Names(doc), (std::vector<std::string>{"Gone", "Home"}));
        QCOMPARE(ReadTextFile(dir.Path() / "Home.dat"), std::string("home"));
        QCOMPARE(ReadTextFile(dir.Path() / "Home.dat.OFF" / "inside"), std::string("kept"));
        // Each failed removal shows one box and keeps its entry and files.
        QCOMPARE(ui.boxes.size(), size_t(2));
    }

    void cloneCopiesUnderTheNextFreeName()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home tree");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        CProject* home = doc.GetAt(0);
        // SetText changes only the entry in memory; the clone below still copies the file's bytes
        // on disk, "home tree".
        home->SetText("carried");
        CProject* first = doc.CloneProject(*home);
        QVERIFY(first);
        QCOMPARE(first->GetName(), std::string("Home(0)"));
        CProject* second = doc.CloneProject(*home);
        QVERIFY(second);
        QCOMPARE(second->GetName(), std::string("Home(1)"));
        QCOMPARE(second->GetPath(), Folder(dir) + "Home(1).dat");
        QCOMPARE(ReadTextFile(second->GetPath()), std::string("home tree"));
        // Each clone is appended at the end of the list.
        QCOMPARE(doc.GetTail(), second);
        QCOMPARE(FolderEntries(dir.Path()),
            (std::vector<std::string>{"Home(0).dat", "Home(1).dat", "Home.dat"}));
        QVERIFY(ui.boxes.empty());
    }

    void cloneOfAVanishedFileLeavesNothing()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        fs::remove(dir.Path() / "Home.dat");
        // Cloning a file that vanished after the scan returns null, adds no entry or file, and the
        // box carries the system's "No such file" text.
        QVERIFY(doc.CloneProject(*doc.GetAt(0)) == nullptr);
        QCOMPARE(doc.GetCount(), size_t(1));
        QVERIFY(FolderEntries(dir.Path()).empty());
        QCOMPARE(ui.boxes.size(), size_t(1));
        QVERIFY(ui.boxes[0].text.find("No such file") != std::string::npos);
    }

    void cloneNeverReplacesAFileInTheWay()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        WriteTextFile(dir.Path() / "Home(0).dat", "someone else's");
        // Home(0).dat is made behind the list, so the clone must fail with one box rather than
        // replace that file.
        QVERIFY(doc.CloneProject(*doc.GetAt(0)) == nullptr);
        QCOMPARE(ReadTextFile(dir.Path() / "Home(0).dat"), std::string("someone else's"));
        QCOMPARE(FolderEntries(dir.Path()), (std::vector<std::string>{"Home(0).dat", "Home.dat"}));
        QCOMPARE(ui.boxes.size(), size_t(1));
    }

    void fillListGivesEachRowItsNameImageAndEntry()
    {
        TempDir dir;
        // Twelve entries make the image index wrap: rows 0 to 9 get 0 to 9, and rows 10 and 11 get
        // 0 and 1.
        for (int n = 0; n < 12; ++n)
            WriteTextFile(dir.Path() / ("P" + std::to_string(10 + n) + ".dat"), "x");
        CProjectDoc doc;
        doc.Scan(dir.Str());
        QListWidget list;
        // The stale row must be gone after FillList.
        list.addItem("stale");
        doc.FillList(list, {});
        QCOMPARE(list.count(), 12);
        for (int row = 0; row < 12; ++row) {
            QListWidgetItem* item = list.item(row);
            QCOMPARE(item->text(), QString("P%1").arg(10 + row));
            QCOMPARE(item->data(CProjectDoc::kImageIndexRole).toInt(), row % 10);
            // Each row's project role holds the address of its entry as a quintptr.
            QCOMPARE(reinterpret_cast<CProject*>(item->data(CProjectDoc::kProjectRole).value<quintptr>()),
                doc.GetAt(size_t(row)));
        }
    }
};

QUILLON_GUI_TEST(ProjectDocTest)
#include "ProjectDocTest.moc"
