// The Solution Manager on a real Projects folder: New, Clone, Rename, Remove and Open, label
// editing, the boxes and the context menu.

#include "GuiTest.h"

#include "app/project/EnterNameDlg.h"
#include "app/project/ProjectDlg.h"
#include "model/app/AppSettings.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quillon::FindControl;

namespace {

// The folder the dialog lists; every helper and test here reads and writes solutions there.
fs::path Projects()
{
    return CAppSettings::GetProjectsFolder();
}

// A fresh Projects folder holding the named solutions (each file holds its own name).
void MakeProjects(const std::vector<std::string>& names)
{
    // Wiping the folder first leaves each test with only the solutions it names, and nothing left
    // over from an earlier test.
    fs::remove_all(Projects());
    fs::create_directories(Projects());
    for (const std::string& name : names)
        WriteTextFile(Projects() / (name + ".dat"), name);
}

// The row texts in list order, so a whole list can be compared at once.
QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int row = 0; row < list->count(); ++row)
        rows << list->item(row)->text();
    return rows;
}

// Matches the whole text exactly and returns the first such row, or null when none matches.
QListWidgetItem* Row(const QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// The open label editor of the list, or null.
QLineEdit* LabelEditor(const QListWidget* list)
{
    // An editor counts as open only while it is visible among the viewport's line edits.
    for (QLineEdit* editor : list->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

// Returns false when no row has the text; otherwise returns whether making the row current
// actually selected it.
bool SelectRow(QListWidget* list, const QString& text)
{
    QListWidgetItem* item = Row(list, text);
    if (!item)
        return false;
    list->setCurrentItem(item);
    return item->isSelected();
}

// Types text into the open label editor and ends the edit with Enter.
void EndLabelEdit(QListWidget* list, const QString& text)
{
    // QVERIFY here returns only from this helper on failure; the failure is still recorded for the
    // test.
    QLineEdit* editor = LabelEditor(list);
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Waiting until the editor is gone lets the dialog finish handling the edit (renaming, showing
    // boxes) before the caller checks the results.
    QVERIFY(quillon::test::WaitFor([&] { return LabelEditor(list) == nullptr; }));
}

// The constructor body runs after the dialog member is constructed, so the files exist before
// InitDialog lists them; show makes label editing and visibility checks behave as on screen.
struct Shown {
    Shown(const std::vector<std::string>& names)
    {
        MakeProjects(names);
        dialog.InitDialog();
        dialog.show();
        list = dialog.GetList();
    }
    CProjectDlg dialog;
    QListWidget* list = nullptr;
};

} // namespace

// Each test first makes a CRecordingUi, which records the message boxes the dialog raises and
// answers its questions from ui.answers, so no box waits for a user.
class ProjectDlgTest : public QObject {
    Q_OBJECT

private slots:
    void listShowsSortedNamesAndNothingSelected()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Office", "Home", "Garden"});
        QCOMPARE(shown.dialog.windowTitle(), QString("Solution Manager"));
        // Rows come out sorted by name even though the files were made in another order.
        QCOMPARE(Rows(shown.list), (QStringList{"Garden", "Home", "Office"}));
        QCOMPARE(shown.list->viewMode(), QListView::IconMode);
        QCOMPARE(shown.list->iconSize(), QSize(32, 32));
        QCOMPARE(FindControl<QLabel>(&shown.dialog, 1067)->text(), QString("Projects:"));
        // With nothing selected, the buttons that act on a selection (Remove 1015, Rename 1016,
        // Clone 1019, and 1) are off, while New 1014 and 2 stay on.
        for (int id : {1015, 1016, 1019, 1})
            QVERIFY(!FindControl<QPushButton>(&shown.dialog, id)->isEnabled());
        for (int id : {1014, 2})
            QVERIFY(FindControl<QPushButton>(&shown.dialog, id)->isEnabled());
        QVERIFY(SelectRow(shown.list, "Home"));
        // Selecting a row replaces the "Projects:" prompt above the list with the selected name.
        QCOMPARE(FindControl<QLabel>(&shown.dialog, 1067)->text(), QString("Home"));
        for (int id : {1015, 1016, 1019, 1})
            QVERIFY(FindControl<QPushButton>(&shown.dialog, id)->isEnabled());
        // GetSelected returns the project entry behind the current row.
        QCOMPARE(shown.dialog.GetSelected()->GetName(), std::string("Home"));
    }

    void newThreeTimesMakesNumberedFilesAndEditsTheLabel()
    {
        quillon::CRecordingUi ui;
        Shown shown({});
        // The first New uses the bare name; each later New finds it taken and counts from zero:
        // NewProject, NewProject(0), NewProject(1).
        const char* expected[] = {"NewProject", "NewProject(0)", "NewProject(1)"};
        for (int n = 0; n < 3; ++n) {
            FindControl<QPushButton>(&shown.dialog, 1014)->click();
            QCOMPARE(ReadTextFile(Projects() / (std::string(expected[n]) + ".dat")), kEmptySolutionText);
            // New opens the label editor on the new row at once, so the user can name it.
            QVERIFY(LabelEditor(shown.list));
            QListWidgetItem* current = shown.list->currentItem();
            QCOMPARE(current->text(), QString(expected[n]));
            QVERIFY(current->isSelected());
            // The image index equals the row count after the add (1, 2 and 3 here), the same count
            // modulo 10 rule the Clone test checks.
            QCOMPARE(current->data(CProjectDoc::kImageIndexRole).toInt(), n + 1);
            // Enter on the offered name keeps it and shows nothing.
            EndLabelEdit(shown.list, expected[n]);
            // Ending the edit on the name already given is not a rename and raises no box.
            QVERIFY(ui.boxes.empty());
        }
        // The expected names are in byte order, where '(' comes before '.'.
        QCOMPARE(FolderEntries(Projects()),
            (std::vector<std::string>{"NewProject(0).dat", "NewProject(1).dat", "NewProject.dat"}));
    }

    void newWithEveryNameTakenMakesNothing()
    {
        quillon::CRecordingUi ui;
        std::vector<std::string> names{"NewProject"};
        // With NewProject and NewProject(0) to NewProject(199) all taken, New has no free name
        // left.
        for (int n = 0; n < 200; ++n)
            names.push_back("NewProject(" + std::to_string(n) + ")");
        Shown shown(names);
        // The folder's modification time also shows that no file was made and deleted again.
        const auto before = fs::last_write_time(Projects());
        FindControl<QPushButton>(&shown.dialog, 1014)->click();
        QCOMPARE(shown.list->count(), 201);
        QCOMPARE(FolderEntries(Projects()).size(), size_t(201));
        QVERIFY(fs::last_write_time(Projects()) == before);
        // The existing NewProject.dat keeps its own content.
        QCOMPARE(ReadTextFile(Projects() / "NewProject.dat"), std::string("NewProject"));
        // Running out of names opens no editor and shows no box.
        QVERIFY(!LabelEditor(shown.list));
        QVERIFY(ui.boxes.empty());
    }

    void labelEditsAreJudgedByTheRenameStep()
    {
        // One label edit on the "Home" row, and the outcome expected after it.
        struct Case {
            const char* typed;
            const char* row;        // the label afterwards
            const char* file;       // the file that holds "Home" afterwards
            const char* warning;    // the box, if any
        };
        // A name equal to another solution's name but for case warns, even "home" for Home itself;
        // blank, empty and slashed names are refused without a box; the same name changes nothing;
        // a new name renames the file and keeps its surrounding spaces.
        const Case cases[] = {
            {"home", "Home", "Home.dat", "The name 'home' already exists"},
            {"OFFICE", "Home", "Home.dat", "The name 'OFFICE' already exists"},
            {"   ", "Home", "Home.dat", nullptr},
            {"", "Home", "Home.dat", nullptr},
            {"a/b", "Home", "Home.dat", nullptr},
            {"Home", "Home", "Home.dat", nullptr},
            {"Garden", "Garden", "Garden.dat", nullptr},
            {" Garden ", " Garden ", " Garden .dat", nullptr},
        };
        for (const Case& c : cases) {
            // Each case gets a fresh recorder and a fresh folder, so boxes and files never carry
            // over between cases.
            quillon::CRecordingUi ui;
            Shown shown({"Home", "Office"});
            // The empty folder "a" would catch "a/b" being written as a file inside it through the
            // path separator.
            fs::create_directory(Projects() / "a");
            QVERIFY(SelectRow(shown.list, "Home"));
            // editItem opens the in-place editor, as a user would to rename a row directly.
            shown.list->editItem(shown.list->currentItem());
            EndLabelEdit(shown.list, c.typed);
            QVERIFY2(Row(shown.list, c.row), c.typed);
            QCOMPARE(shown.list->count(), 2);
            // Home's content must end up in exactly the file the case names.
            QCOMPARE(ReadTextFile(Projects() / c.file), std::string("Home"));
            QCOMPARE(ReadTextFile(Projects() / "Office.dat"), std::string("Office"));
            QVERIFY(fs::is_empty(Projects() / "a"));
            if (c.warning) {
                QCOMPARE(ui.boxes.size(), size_t(1));
                QCOMPARE(ui.boxes[0].kind, std::string("warning"));
                QCOMPARE(ui.boxes[0].text, std::string(c.warning));
                QCOMPARE(ui.boxes[0].caption, std::string("Warning"));
            } else {
                QVERIFY2(ui.boxes.empty(), c.typed);
            }
        }
    }

    // Garden.dat is written after the dialog listed the folder, so the list does not know it; the
    // rename must fail with an error box and leave both files as they were.
    void renameNeverReplacesAFileMadeBehindTheDialogsBack()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Home"});
        WriteTextFile(Projects() / "Garden.dat", "someone else's");
        QVERIFY(SelectRow(shown.list, "Home"));
        shown.list->editItem(shown.list->currentItem());
        EndLabelEdit(shown.list, "Garden");
        QCOMPARE(Rows(shown.list), QStringList{"Home"});
        QCOMPARE(ReadTextFile(Projects() / "Garden.dat"), std::string("someone else's"));
        QCOMPARE(ReadTextFile(Projects() / "Home.dat"), std::string("Home"));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].kind, std::string("error"));
    }

    // Both ways open CEnterNameDlg modally, so the checks are queued on a zero-delay timer that
    // fires inside that dialog's modal loop.
    void renameButtonAndDoubleClickAskForTheName()
    {
        for (bool doubleClick : {false, true}) {
            quillon::CRecordingUi ui;
            Shown shown({"Home", "Office"});
            bool asked = false;
            QTimer::singleShot(0, [&] {
                auto* ask = shown.dialog.findChild<CEnterNameDlg*>();
                // WaitFor polls, because the timer can fire before the name dialog has been made
                // or shown.
                QVERIFY(quillon::test::WaitFor([&] {
                    ask = shown.dialog.findChild<CEnterNameDlg*>();
                    return ask && ask->isVisible();
                }));
                asked = true;
                auto* edit = FindControl<QLineEdit>(ask, 1001);
                // The name dialog starts from the name of the row it is about.
                QCOMPARE(edit->text(), QString("Office"));
                edit->setText("Work");
                FindControl<QPushButton>(ask, quillon::kIdOk)->click();
            });
            if (doubleClick) {
                // The signal is emitted with the Office row and no selection made first, so the
                // rename must act on the clicked row.
                emit shown.list->itemDoubleClicked(Row(shown.list, "Office"));
            } else {
                QVERIFY(SelectRow(shown.list, "Office"));
                FindControl<QPushButton>(&shown.dialog, 1016)->click();
            }
            // The click or signal returns only after the name dialog has closed, so by now the
            // timer callback has run.
            QVERIFY(asked);
            QCOMPARE(Rows(shown.list), (QStringList{"Home", "Work"}));
            // Work.dat holds "Office", so the file was renamed rather than made anew.
            QCOMPARE(ReadTextFile(Projects() / "Work.dat"), std::string("Office"));
            QVERIFY(!fs::exists(Projects() / "Office.dat"));
            QVERIFY(ui.boxes.empty());
        }
    }

    void cloneTakesTheNextNameAndTheImageOfTheCount()
    {
        quillon::CRecordingUi ui;
        std::vector<std::string> names{"Home"};
        // Nine extra solutions make ten rows before the first clone, so the clone images are 11 %
        // 10 = 1 and then 12 % 10 = 2.
        for (int n = 0; n < 9; ++n)
            names.push_back("P" + std::to_string(n));
        Shown shown(names);
        // Clones are numbered from zero after the source name, as New numbers its files.
        for (const char* expected : {"Home(0)", "Home(1)"}) {
            QVERIFY(SelectRow(shown.list, "Home"));
            FindControl<QPushButton>(&shown.dialog, 1019)->click();
            QListWidgetItem* clone = shown.list->currentItem();
            QCOMPARE(clone->text(), QString(expected));
            QCOMPARE(clone->data(CProjectDoc::kImageIndexRole).toInt(), shown.list->count() % 10);
            QVERIFY(LabelEditor(shown.list));
            // The clone's file holds a copy of Home.dat's content.
            QCOMPARE(ReadTextFile(Projects() / (std::string(expected) + ".dat")), std::string("Home"));
            // Ending the edit on the offered name keeps it, so Home can be selected again for the
            // next clone.
            EndLabelEdit(shown.list, expected);
        }
        QVERIFY(ui.boxes.empty());
    }

    void cloneOfAVanishedFileAddsNothing()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Home"});
        QVERIFY(SelectRow(shown.list, "Home"));
        // The file vanishes after the dialog listed it, so Clone has nothing to copy: it shows an
        // error box, adds no row or file, and opens no editor.
        fs::remove(Projects() / "Home.dat");
        FindControl<QPushButton>(&shown.dialog, 1019)->click();
        QCOMPARE(Rows(shown.list), QStringList{"Home"});
        QVERIFY(FolderEntries(Projects()).empty());
        QVERIFY(!LabelEditor(shown.list));
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].kind, std::string("error"));
    }

    void removeAsksThenParksAndSelectsTheRowThatTookItsPlace()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Garden", "Home", "Office"});
        // An older parked copy already exists; removal must replace it.
        WriteTextFile(Projects() / "Home.dat.OFF", "older");
        QVERIFY(SelectRow(shown.list, "Home"));
        // No and Cancel each answer one prompt and leave all three rows in place.
        for (int answer : {quillon::kIdNo, quillon::kIdCancel}) {
            ui.answers = {answer};
            FindControl<QPushButton>(&shown.dialog, 1015)->click();
            QCOMPARE(shown.list->count(), 3);
        }
        ui.answers = {quillon::kIdYes};
        FindControl<QPushButton>(&shown.dialog, 1015)->click();
        // One prompt was shown for each of the three Remove clicks.
        QCOMPARE(ui.boxes.size(), size_t(3));
        const quillon::CRecordingUi::Box& box = ui.boxes.back();
        QCOMPARE(box.text, std::string("Are you sure you want to remove the project 'Home' ?"));
        QCOMPARE(box.caption, std::string("Remove the project"));
        QCOMPARE(box.buttons, quillon::kBoxYesNoCancel);
        QCOMPARE(box.icon, quillon::kIconQuestion);
        // The prompt is owned by the Solution Manager dialog.
        QVERIFY(box.owner == &shown.dialog);
        QCOMPARE(Rows(shown.list), (QStringList{"Garden", "Office"}));
        // Removal parks the file under the .OFF suffix, replacing the older parked content with
        // Home's.
        QCOMPARE(ReadTextFile(Projects() / "Home.dat.OFF"), std::string("Home"));
        QVERIFY(!fs::exists(Projects() / "Home.dat"));
        // Home was row 1 of three; Office moves into index 1 and becomes the selection, and the
        // label follows it.
        QVERIFY(Row(shown.list, "Office")->isSelected());
        QCOMPARE(shown.dialog.GetSelected()->GetName(), std::string("Office"));
        QCOMPARE(FindControl<QLabel>(&shown.dialog, 1067)->text(), QString("Office"));
        // The last row removed: nothing takes its index.
        ui.answers = {quillon::kIdYes};
        // Office is now row 1 of two, so removing it leaves no row at index 1 to select, and
        // Remove turns off.
        FindControl<QPushButton>(&shown.dialog, 1015)->click();
        QCOMPARE(Rows(shown.list), QStringList{"Garden"});
        QVERIFY(!shown.dialog.GetSelected());
        QVERIFY(!FindControl<QPushButton>(&shown.dialog, 1015)->isEnabled());
    }

    void removeThatFailsKeepsTheRow()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Home"});
        QVERIFY(SelectRow(shown.list, "Home"));
        // The file vanishes after listing, so parking it fails: an error box is shown and the row
        // and selection stay.
        fs::remove(Projects() / "Home.dat");
        ui.answers = {quillon::kIdYes};
        FindControl<QPushButton>(&shown.dialog, 1015)->click();
        QCOMPARE(Rows(shown.list), QStringList{"Home"});
        QCOMPARE(shown.dialog.GetSelected()->GetName(), std::string("Home"));
        QCOMPARE(ui.boxes.back().kind, std::string("error"));
    }

    void commandsWithNothingSelectedAskForASelection()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Home"});
        // Calling the handlers directly goes round the disabled buttons; each must only show the
        // info box and do nothing else.
        shown.dialog.OnRename();
        shown.dialog.OnRemove();
        shown.dialog.OnClone();
        shown.dialog.OnOpen();
        QCOMPARE(ui.boxes.size(), size_t(4));
        for (const auto& box : ui.boxes) {
            QCOMPARE(box.kind, std::string("info"));
            QCOMPARE(box.text, std::string("Select the project first"));
            QCOMPARE(box.caption, std::string("Select the project"));
            QVERIFY(box.owner == &shown.dialog);
        }
        QVERIFY(shown.dialog.isVisible());
        // The dialog stays open with no result set, so OnOpen did not end it without a selection.
        QCOMPARE(shown.dialog.result(), 0);
        QCOMPARE(FolderEntries(Projects()), std::vector<std::string>{"Home.dat"});
    }

    void openReturnsTheChosenProject()
    {
        quillon::CRecordingUi ui;
        MakeProjects({"Home", "Office"});
        CProjectDlg dialog;
        // Clicking OK with a row selected ends DoModal with kIdOk; GetChosenProject then gives
        // that row's file path and name.
        const int result = quillon::test::RunModal(dialog, [&] { return dialog.DoModal(); }, [&] {
            QVERIFY(SelectRow(dialog.GetList(), "Office"));
            FindControl<QPushButton>(&dialog, quillon::kIdOk)->click();
        });
        QCOMPARE(result, int(quillon::kIdOk));
        QCOMPARE(dialog.GetChosenProject().GetPath(), (Projects() / "Office.dat").string());
        QCOMPARE(dialog.GetChosenProject().GetName(), std::string("Office"));
    }

    void contextMenuOpensFromTheKeyboardOrOverASelection()
    {
        quillon::CRecordingUi ui;
        Shown shown({"Home"});
        CProjectDlg& dialog = shown.dialog;
        const QPoint corner = dialog.mapToGlobal(dialog.contentsRect().topLeft());
        // With true, as for a keyboard request, the menu goes 5 pixels right and down from the
        // top-left of the dialog's contents, whatever point is passed.
        QCOMPARE(dialog.ContextMenuPoint(true, QPoint(-1, -1)).value(), corner + QPoint(5, 5));
        const QPoint inList = shown.list->mapToGlobal(QPoint(10, 10));
        const QPoint outside = FindControl<QPushButton>(&dialog, 1014)->mapToGlobal(QPoint(2, 2));
        // A point inside the list gives no menu while nothing is selected.
        QVERIFY(!dialog.ContextMenuPoint(false, inList));
        QVERIFY(SelectRow(shown.list, "Home"));
        // Once a row is selected, the same point is returned unchanged.
        QCOMPARE(dialog.ContextMenuPoint(false, inList).value(), inList);
        // A point outside the list, here on the New button, gives no menu even with a selection.
        QVERIFY(!dialog.ContextMenuPoint(false, outside));

        QMenu* menu = dialog.GetContextMenu();
        // The menu and its actions carry numeric object names, listed with their texts in menu
        // order.
        QCOMPARE(menu->objectName(), QString("111"));
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->objectName() + " " + action->text();
        QCOMPARE(items, (QStringList{"32790 Rename", "32789 Clone", "57632 Remove"}));
        // Triggering the Clone action clones the selected row, as the Clone button does.
        menu->findChild<QAction*>("32789")->trigger();
        QCOMPARE(Rows(shown.list), (QStringList{"Home", "Home(0)"}));
    }

    void namesAreShownWithTheirControlCharactersEscaped()
    {
        // Solution files named with a line break and a terminal's escape: the rows and the label
        // over them show the names as the log writes them; a label edit starts from the name itself,
        // so Enter on it keeps the file, and Open returns that very file.
        quillon::CRecordingUi ui;
        // Each pair is the name on disk and the text the list and label must show for it.
        const std::pair<std::string, QString> names[] = {
            {"line\nbreak", "line\\nbreak"}, {"esc\x1b[31mred", "esc\\x1b[31mred"}};
        Shown shown({names[0].first, names[1].first});
        for (const auto& [name, text] : names) {
            QVERIFY(SelectRow(shown.list, QString::fromStdString(name)));
            QListWidgetItem* row = shown.list->currentItem();
            // SelectRow matched the raw name, so the item stores it unescaped; only the text the
            // list shows is escaped.
            QCOMPARE(quillon::test::ShownText(shown.list, shown.list->indexFromItem(row)), text);
            QCOMPARE(FindControl<QLabel>(&shown.dialog, 1067)->text(), text);
            shown.list->editItem(row);
            QLineEdit* editor = LabelEditor(shown.list);
            QVERIFY(editor);
            // The editor starts from the raw name, so Enter on it is an unchanged rename.
            QCOMPARE(editor->text().toStdString(), name);
            QTest::keyClick(editor, Qt::Key_Return);
            QVERIFY(quillon::test::WaitFor([&] { return LabelEditor(shown.list) == nullptr; }));
            // The file keeps its name and content after that Enter.
            QCOMPARE(ReadTextFile(Projects() / (name + ".dat")), name);
            QCOMPARE(shown.dialog.GetSelected()->GetPath(), (Projects() / (name + ".dat")).string());
        }
        QCOMPARE(FolderEntries(Projects()).size(), size_t(2));
        QVERIFY(ui.boxes.empty());
    }

    void boxesShowNamesEscapedAndTheLabelReadsNamesAsTheyAre()
    {
        // The remove prompt and the box of a failed removal show a name's control characters as
        // the log writes them, on the box's own lines; a name that looks like mark-up reads as it
        // is over the list.
        quillon::CRecordingUi ui;
        // Text that looks like mark-up must show literally, and not be read as bold text and an
        // entity.
        const std::string marked = "<b>x&amp;y";
        Shown shown({"line\nbreak", "esc\x1b[31mred", marked});
        QLabel* label = FindControl<QLabel>(&shown.dialog, 1067);
        QVERIFY(SelectRow(shown.list, QString::fromStdString(marked)));
        // ReadText gives what the label shows, which must equal the raw name character for
        // character.
        QCOMPARE(quillon::test::ReadText(label), QString::fromStdString(marked));

        QVERIFY(SelectRow(shown.list, "line\nbreak"));
        // Answering No records the prompt's text without removing the row.
        ui.answers = {quillon::kIdNo};
        FindControl<QPushButton>(&shown.dialog, 1015)->click();
        // Gone behind the dialog's back: its removal fails and says so.
        QVERIFY(SelectRow(shown.list, "esc\x1b[31mred"));
        fs::remove(Projects() / "esc\x1b[31mred.dat");
        ui.answers = {quillon::kIdYes};
        FindControl<QPushButton>(&shown.dialog, 1015)->click();
        // Two prompts and one error were recorded, the error coming from the failed removal.
        QCOMPARE(ui.boxes.size(), size_t(3));
        QCOMPARE(ui.boxes[0].text, std::string("Are you sure you want to remove the project 'line\\nbreak' ?"));
        QCOMPARE(ui.boxes[1].text, std::string("Are you sure you want to remove the project 'esc\\x1b[31mred' ?"));
        QCOMPARE(ui.boxes[2].kind, std::string("error"));
        const QString error = QString::fromStdString(ui.boxes[2].text);
        // The error names the vanished file's path with its escape written out, followed by " to
        // ".
        QVERIFY2(error.contains("/esc\\x1b[31mred.dat to "), qPrintable(error));
        // HasControls confirms that no raw control character reaches the box text.
        QVERIFY2(!quillon::test::HasControls(error), qPrintable(error));
        // All three rows remain: one kept by No and one kept by the failed removal.
        QCOMPARE(Rows(shown.list).size(), 3);
    }
};

QUILLON_GUI_TEST(ProjectDlgTest)
#include "ProjectDlgTest.moc"
