// One solution file: its name and file name from its path, and renames that never replace a file.

#include "GuiTest.h"

#include "app/project/Project.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

class ProjectTest : public QObject {
    Q_OBJECT

private slots:
    // Each path is split at its last component and that component's last dot. For example,
    // "my.home.dat" gives name "my.home" and extension ".dat". The case of ".DAT" is kept, and a
    // backslash stays inside the name rather than acting as a separator. ".dat" gives an empty
    // name with the whole component as the extension. "Bare" has no dot and so no extension.
    void pathGivesNameAndFileName()
    {
        struct Case {
            const char* path;
            const char* name;
            const char* fileName;
            const char* extension;
        };
        const Case cases[] = {
            {"/p/Projects/Home.dat", "Home", "Home.dat", ".dat"},
            {"/p/Projects/Home.DAT", "Home", "Home.DAT", ".DAT"},
            {"/p/Projects/my.home.dat", "my.home", "my.home.dat", ".dat"},
            {"/p/Projects/back\\slash.dat", "back\\slash", "back\\slash.dat", ".dat"},
            {"/p/Projects/.dat", "", ".dat", ".dat"},
            {"Bare", "Bare", "Bare", ""},
            {"", "", "", ""},
        };
        for (const Case& c : cases) {
            CProject project(c.path);
            QCOMPARE(QString::fromStdString(project.GetName()), QString(c.name));
            QCOMPARE(QString::fromStdString(project.GetFileName()), QString(c.fileName));
            QCOMPARE(QString::fromStdString(project.GetExtension()), QString(c.extension));
            // The path is returned as it was given, including the bare and the empty one.
            QCOMPARE(QString::fromStdString(project.GetPath()), QString(c.path));
        }
    }

    // CopyFrom carries path, name and text together, and Reset empties all of them, the file name
    // included.
    void copyAndResetCarryTheThreeTexts()
    {
        CProject project("/p/Home.dat");
        project.SetText("note");
        CProject copy;
        copy.CopyFrom(project);
        QCOMPARE(copy.GetPath(), std::string("/p/Home.dat"));
        QCOMPARE(copy.GetName(), std::string("Home"));
        QCOMPARE(copy.GetText(), std::string("note"));
        copy.Reset();
        QVERIFY(copy.GetPath().empty() && copy.GetName().empty() && copy.GetFileName().empty());
        QVERIFY(copy.GetText().empty());
    }

    void renameMovesTheFileAndKeepsItsExtension()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        // The upper-case extension on disk checks that the rename keeps ".DAT" as it is.
        WriteTextFile(dir.Path() / "Home.DAT", "tree");
        CProject project((dir.Path() / "Home.DAT").string());
        QVERIFY(project.Rename("Office"));
        QCOMPARE(project.GetName(), std::string("Office"));
        QCOMPARE(project.GetPath(), (dir.Path() / "Office.DAT").string());
        QCOMPARE(ReadTextFile(dir.Path() / "Office.DAT"), std::string("tree"));
        // Only the new name is left in the folder, so the file was moved and not copied.
        QCOMPARE(FolderEntries(dir.Path()), std::vector<std::string>{"Office.DAT"});
        // A rename that succeeds shows no message box.
        QVERIFY(ui.boxes.empty());
    }

    void renameNeverReplacesAFileInTheWay()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home");
        WriteTextFile(dir.Path() / "Office.dat", "office");
        CProject project((dir.Path() / "Home.dat").string());
        // The target already exists, so Rename returns false and neither file's contents change.
        QVERIFY(!project.Rename("Office"));
        QCOMPARE(project.GetName(), std::string("Home"));
        QCOMPARE(ReadTextFile(dir.Path() / "Home.dat"), std::string("home"));
        QCOMPARE(ReadTextFile(dir.Path() / "Office.dat"), std::string("office"));
        // Exactly one error box is shown, and it holds both the target's full path and the
        // system's "File exists" text.
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].kind, std::string("error"));
        QVERIFY(ui.boxes[0].text.find((dir.Path() / "Office.dat").string()) != std::string::npos);
        QVERIFY(ui.boxes[0].text.find("File exists") != std::string::npos);
    }

    void renameToTheOwnNameTouchesNothing()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        // No file is written here.
        CProject project((dir.Path() / "Gone.dat").string());
        // The file is not even there: the own name is no move at all.
        QVERIFY(project.Rename("Gone"));
        QVERIFY(ui.boxes.empty());
    }

    void renameOfAMissingFileReportsAndKeepsTheProject()
    {
        quillon::CRecordingUi ui;
        TempDir dir;
        CProject project((dir.Path() / "Gone.dat").string());
        // A different name for a file that does not exist fails with one box holding "No such
        // file", and nothing is created in the folder.
        QVERIFY(!project.Rename("Other"));
        QCOMPARE(project.GetName(), std::string("Gone"));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QVERIFY(ui.boxes[0].text.find("No such file") != std::string::npos);
        QVERIFY(FolderEntries(dir.Path()).empty());
    }

    void aNameIsOneFileNameAndNotBlank()
    {
        // Surrounding spaces, a backslash and non-ASCII letters are allowed. An all-blank name or
        // any slash is refused.
        const std::pair<const char*, bool> cases[] = {
            {"Home", true}, {" Home ", true}, {"back\\slash", true}, {"Über", true},
            {"", false}, {"   ", false}, {"\t", false}, {"a/b", false}, {"/", false},
        };
        for (const auto& [name, valid] : cases)
            QVERIFY2(CProject::IsValidName(name) == valid, name);

        quillon::CRecordingUi ui;
        TempDir dir;
        WriteTextFile(dir.Path() / "Home.dat", "home");
        fs::create_directory(dir.Path() / "a");
        CProject project((dir.Path() / "Home.dat").string());
        // If "a/b" were taken as a name it would move the file into the existing folder "a".
        // Home.dat staying put and "a" staying empty show that nothing moved.
        QVERIFY(!project.Rename("a/b"));
        QVERIFY(fs::exists(dir.Path() / "Home.dat"));
        QVERIFY(fs::is_empty(dir.Path() / "a"));
    }
};

QUILLON_GUI_TEST(ProjectTest)
#include "ProjectTest.moc"
