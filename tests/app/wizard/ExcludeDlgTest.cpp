// "Exclude": the templates of Exclude.txt as the dialog lists and writes them, the folder list
// and the extension edit.

#include "GuiTest.h"
#include "WizardTestUi.h"

#include "app/wizard/ExcludeDlg.h"
#include "model/app/AppSettings.h"
#include "platform/files/FileSystem.h"
#include "support/TempHome.h"
#include "ui/controls/ControlIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using quillon::FindControl;
using quillon::test::CWizardTestUi;

namespace {

// Writes the text byte for byte, in binary mode and truncating, so no newline is translated. It
// creates the projects folder first so that the stream can open, which lets each test set exactly
// what the dialog will read.
void WriteExcludeFile(const std::string& text)
{
    std::filesystem::create_directories(CAppSettings::GetProjectsFolder());
    std::ofstream(CAppSettings::GetExcludeFile(), std::ios::binary | std::ios::trunc) << text;
}

// The return value of ReadWholeFile is ignored. Tests compare only the bytes it leaves in data
// against what they wrote.
std::string ReadExcludeFile()
{
    std::string data;
    quillon::ReadWholeFile(CAppSettings::GetExcludeFile(), data);
    return data;
}

// Holds one CExcludeDlg for the life of a test scope and looks its controls up by id on every call
// rather than keeping pointers. Tests nest it in blocks so that one dialog is destroyed before the
// next is built.
struct Shown {
    // Defaults to an empty CZemItem. The dialog has no parent and is shown at once so that its
    // controls can be clicked and queried.
    explicit Shown(const CZemItem& item = CZemItem()) : dialog(item, nullptr) { dialog.show(); }
    QComboBox* Combo() const { return FindControl<QComboBox>(&dialog, CExcludeDlg::IDC_TEMPLATES); }
    QListWidget* Folders() const
    {
        return FindControl<QListWidget>(&dialog, CExcludeDlg::IDC_FOLDERS);
    }
    QPlainTextEdit* Extensions() const
    {
        return FindControl<QPlainTextEdit>(&dialog, CExcludeDlg::IDC_EXTENSIONS);
    }
    QLineEdit* Name() const { return FindControl<QLineEdit>(&dialog, CExcludeDlg::IDC_TEMPLATE_NAME); }
    // Covers the shared kIdOk and kIdCancel buttons as well as the dialog's own ids.
    QPushButton* Button(int id) const { return FindControl<QPushButton>(&dialog, id); }
    // Returns the texts in the combo's display order, which is what the sorting and duplicate
    // checks compare.
    QStringList ComboEntries() const
    {
        QStringList entries;
        for (int i = 0; i < Combo()->count(); ++i)
            entries << Combo()->itemText(i);
        return entries;
    }
    QStringList FolderEntries() const
    {
        QStringList entries;
        for (int i = 0; i < Folders()->count(); ++i)
            entries << Folders()->item(i)->text();
        return entries;
    }
    // The lookup is exact and case-sensitive, so "Office" does not find "office". Setting the
    // index does not emit activated, so the signal is emitted by hand to run the dialog's handler.
    // An absent name passes -1.
    void Choose(const QString& name) const
    {
        const int index = Combo()->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        Combo()->setCurrentIndex(index);
        emit Combo()->activated(index);
    }
    // Fills the extensions before the name, the same order used before reading Add's enabled
    // state. The click then adds or modifies, depending on the caption.
    void AddTemplate(const QString& name, const QString& extensions) const
    {
        Extensions()->setPlainText(extensions);
        Name()->setText(name);
        Button(CExcludeDlg::IDC_ADD_TEMPLATE)->click();
    }

    CExcludeDlg dialog;
};

} // namespace

class ExcludeDlgTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every slot, so each test starts with no exclude file unless it writes one.
    void init() { std::filesystem::remove(CAppSettings::GetExcludeFile()); }
    void TemplatesListedSorted();
    void AddOrModifyCaption();
    void AddUnderAnExistingName();
    void NameThatBeginsALongerOne();
    void ForbiddenCharactersKeepAddDisabled();
    void CancelLeavesTheFile();
    void OkWritesOnlyChangedTemplates();
    void PickedFolders();
    void DoubleClickReplacesInPlace();
    void RemoveAndRemoveAll();
    void TypedCapitalsBecomeSmall();
    void FailedWriteKeepsTheOldFile();
    void UnreadableFileGivesNoTemplates();
    void NamesAreShownWithTheirControlCharactersEscaped();
};

void ExcludeDlgTest::TemplatesListedSorted()
{
    // ui records the message boxes and folder pickers the dialog asks for. Here its box list must
    // stay empty.
    CWizardTestUi ui;
    // Entries are parted by CRLF or by nothing. The name "a" appears twice, and choosing it shows
    // "2", the later value.
    WriteExcludeFile("<office=doc xls>\r\n<code=obj exe><a=1><a=2>");
    Shown shown;
    // Names are sorted and the duplicate is kept. Nothing is selected at first, so Delete stays
    // disabled until a pick.
    QCOMPARE(shown.ComboEntries(), QStringList({"a", "a", "code", "office"}));
    QCOMPARE(shown.Combo()->currentIndex(), -1);
    QVERIFY(!shown.Button(CExcludeDlg::IDC_DELETE_TEMPLATE)->isEnabled());
    shown.Choose("office");
    QCOMPARE(shown.Extensions()->toPlainText(), QString("doc xls"));
    QCOMPARE(shown.Name()->text(), QString("office"));
    QVERIFY(shown.Button(CExcludeDlg::IDC_DELETE_TEMPLATE)->isEnabled());
    shown.Choose("a");
    QCOMPARE(shown.Extensions()->toPlainText(), QString("2"));
    QVERIFY(ui.boxes.empty());
}

void ExcludeDlgTest::AddOrModifyCaption()
{
    // Add starts disabled with an empty name. Its caption reads "Modify" only while the name
    // equals an existing template exactly: a change of case or a trailing space gives "Add" again.
    WriteExcludeFile("<office=doc xls>");
    Shown shown;
    QPushButton* add = shown.Button(CExcludeDlg::IDC_ADD_TEMPLATE);
    QCOMPARE(add->text(), QString("Add"));
    QVERIFY(!add->isEnabled());
    shown.Choose("office");
    QCOMPARE(add->text(), QString("Modify"));
    QVERIFY(add->isEnabled());
    shown.Name()->setText("Office");
    QCOMPARE(add->text(), QString("Add"));
    shown.Name()->setText("office ");
    QCOMPARE(add->text(), QString("Add"));
    shown.Name()->setText("office");
    QCOMPARE(add->text(), QString("Modify"));
}

void ExcludeDlgTest::AddUnderAnExistingName()
{
    WriteExcludeFile("<office=doc xls><code=obj>");
    Shown shown;
    // The spaces around the name are dropped, so this replaces office's extensions instead of
    // adding a third entry, and the combo selects it.
    shown.AddTemplate("  office ", "doc xls ppt");
    QCOMPARE(shown.ComboEntries(), QStringList({"code", "office"}));
    QCOMPARE(shown.Combo()->currentText(), QString("office"));
    QCOMPARE(shown.dialog.GetTemplates().at("office"), std::string("doc xls ppt"));
    // Case aside, the combo keeps one entry; the map has both spellings.
    shown.AddTemplate("CODE", "exe");
    // The entry now shows the new spelling "CODE" and still sorts ahead of "office".
    QCOMPARE(shown.ComboEntries(), QStringList({"CODE", "office"}));
}

void ExcludeDlgTest::NameThatBeginsALongerOne()
{
    WriteExcludeFile("<office=doc>");
    Shown shown;
    // "off" is a prefix of "office". Adding, choosing and deleting it must leave "office" in both
    // the combo and the map, and the delete clears the name field.
    shown.AddTemplate("off", "bak");
    QCOMPARE(shown.ComboEntries(), QStringList({"off", "office"}));
    shown.Choose("off");
    shown.Button(CExcludeDlg::IDC_DELETE_TEMPLATE)->click();
    QCOMPARE(shown.ComboEntries(), QStringList({"office"}));
    QCOMPARE(shown.dialog.GetTemplates().count("office"), size_t(1));
    QCOMPARE(shown.dialog.GetTemplates().count("off"), size_t(0));
    QCOMPARE(shown.Name()->text(), QString());
}

void ExcludeDlgTest::ForbiddenCharactersKeepAddDisabled()
{
    Shown shown;
    QPushButton* add = shown.Button(CExcludeDlg::IDC_ADD_TEMPLATE);
    struct Case {
        const char* name;
        const char* extensions;
        bool enabled;
    };
    // An empty or blank name, "=" or ">" in the name, or ">" in the extensions disables Add. "="
    // and "<" in the extensions and "<" in the name are allowed.
    const Case cases[] = {
        {"", "doc", false}, {"   ", "doc", false}, {"a=b", "doc", false}, {"a>b", "doc", false},
        {"ok", "doc>", false}, {"ok", "doc=x <y", true}, {"o<k", "doc", true},
    };
    for (const Case& c : cases) {
        shown.Extensions()->setPlainText(c.extensions);
        shown.Name()->setText(c.name);
        QCOMPARE(add->isEnabled(), c.enabled);
    }
    // A disabled button ignores click(), so no template is stored.
    shown.Name()->setText("a=b");
    add->click();
    QVERIFY(shown.dialog.GetTemplates().empty());
}

void ExcludeDlgTest::CancelLeavesTheFile()
{
    // The leading spaces and CRLF differ from the form the dialog writes, so any rewrite would
    // show up in the comparison.
    const std::string before = "  <office=doc xls>\r\n<code=obj>";
    WriteExcludeFile(before);
    Shown shown;
    shown.AddTemplate("new", "tmp");
    shown.Choose("code");
    shown.Button(CExcludeDlg::IDC_DELETE_TEMPLATE)->click();
    // Cancel after an add and a delete must discard both edits and leave the file byte-identical.
    shown.Button(quillon::kIdCancel)->click();
    QCOMPARE(shown.dialog.result(), int(QDialog::Rejected));
    QCOMPARE(ReadExcludeFile(), before);
}

void ExcludeDlgTest::OkWritesOnlyChangedTemplates()
{
    const std::string before = "  <office=doc xls>\r\n<code=obj>";
    WriteExcludeFile(before);
    {
        Shown shown;
        // A pick with no change followed by OK must not rewrite the file, and the odd spacing
        // surviving proves it.
        shown.Choose("office");
        shown.Button(quillon::kIdOk)->click();
        QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReadExcludeFile(), before);
    }
    {
        Shown shown;
        shown.AddTemplate("new", "tmp bak");
        shown.Button(quillon::kIdOk)->click();
        // After a change the whole file is rewritten: entries sorted by name, no separators, and
        // the old spacing and CRLF gone.
        QCOMPARE(ReadExcludeFile(), std::string("<code=obj><new=tmp bak><office=doc xls>"));
        // The item takes the extension text.
        QCOMPARE(shown.dialog.GetItem().GetTransform().GetFilter().GetExcludeText(),
            std::string("tmp bak"));
    }
}

void ExcludeDlgTest::PickedFolders()
{
    CWizardTestUi ui;
    // Four answers for four clicks. The std::nullopt answer adds no row, so three rows result.
    // Each path gains a trailing slash unless it already ends in one, as "/" and "/srv/a/" show.
    ui.pickerAnswers = {std::string("/srv/x"), std::string("/"), std::nullopt, std::string("/srv/a/")};
    CZemItem item;
    // The from-point path is where the add picker starts, with its trailing slash dropped: "/tmp/"
    // becomes "/tmp".
    item.GetFromPoint().SetPath("/tmp/");
    Shown shown(item);
    for (int i = 0; i < 4; ++i)
        shown.Button(CExcludeDlg::IDC_ADD_FOLDER)->click();
    QCOMPARE(shown.FolderEntries(), QStringList({"/", "/srv/a/", "/srv/x/"}));
    // A path wider than the list shows whole as its row's tip.
    for (int i = 0; i < shown.Folders()->count(); ++i)
        QCOMPARE(shown.Folders()->item(i)->toolTip(), shown.Folders()->item(i)->text());
    QCOMPARE(ui.pickers.front().title, std::string("Browse for the folder"));
    QCOMPARE(ui.pickers.front().startFolder, std::string("/tmp"));
    QVERIFY(ui.pickers.front().newFolderButton);
    shown.Button(quillon::kIdOk)->click();
    QCOMPARE(shown.dialog.GetItem().GetTransform().GetFilter().GetExcludedFolders(),
        std::vector<std::string>({"/", "/srv/a/", "/srv/x/"}));
}

void ExcludeDlgTest::DoubleClickReplacesInPlace()
{
    CWizardTestUi ui;
    ui.pickerAnswers = {std::string("/zz"), std::nullopt};
    CZemItem item;
    // The folders are handed over unsorted and shown sorted.
    item.GetTransform().GetFilter().SetExcludedFolders({"/tmp/", "/b/", "/c/"});
    Shown shown(item);
    QCOMPARE(shown.FolderEntries(), QStringList({"/b/", "/c/", "/tmp/"}));
    shown.Folders()->setCurrentRow(0);
    // A double-click opens a "Show folder" picker without a new-folder button. Its answer "/zz"
    // replaces row 0 in place, gaining a slash, and the list is not re-sorted, since "/zz/" stays
    // ahead of "/c/".
    emit shown.Folders()->itemDoubleClicked(shown.Folders()->item(0));
    QCOMPARE(shown.FolderEntries(), QStringList({"/zz/", "/c/", "/tmp/"}));
    QCOMPARE(shown.Folders()->item(0)->toolTip(), QString("/zz/"));
    QCOMPARE(ui.pickers.back().title, std::string("Show folder"));
    QVERIFY(!ui.pickers.back().newFolderButton);
    shown.Folders()->setCurrentRow(2);
    // The picker starts in the row's own folder without its slash. The nullopt answer leaves the
    // row as it was.
    emit shown.Folders()->itemDoubleClicked(shown.Folders()->item(2));
    QCOMPARE(ui.pickers.back().startFolder, std::string("/tmp"));
    QCOMPARE(shown.FolderEntries(), QStringList({"/zz/", "/c/", "/tmp/"}));
}

void ExcludeDlgTest::RemoveAndRemoveAll()
{
    CZemItem item;
    item.GetTransform().GetFilter().SetExcludedFolders({"/a/", "/b/"});
    Shown shown(item);
    QPushButton* remove = shown.Button(CExcludeDlg::IDC_REMOVE);
    QPushButton* removeAll = shown.Button(CExcludeDlg::IDC_REMOVE_ALL);
    // Remove needs a selected row. Remove All needs only a non-empty list and turns disabled once
    // the list is empty.
    QVERIFY(!remove->isEnabled());
    QVERIFY(removeAll->isEnabled());
    shown.Folders()->setCurrentRow(1);
    QVERIFY(remove->isEnabled());
    remove->click();
    QCOMPARE(shown.FolderEntries(), QStringList({"/a/"}));
    removeAll->click();
    QCOMPARE(shown.FolderEntries(), QStringList());
    QVERIFY(!removeAll->isEnabled());
}

void ExcludeDlgTest::TypedCapitalsBecomeSmall()
{
    CZemItem item;
    item.GetTransform().GetFilter().SetExcludeText("Old");
    Shown shown(item);
    QCOMPARE(shown.Extensions()->toPlainText(), QString("Old"));
    shown.Extensions()->moveCursor(QTextCursor::End);
    // Capitals typed into the edit arrive in lower case, while the stored "Old" keeps its capital.
    // The lowering applies to typed input only.
    QTest::keyClicks(shown.Extensions(), " DOC Xls");
    QCOMPARE(shown.Extensions()->toPlainText(), QString("Old doc xls"));
    shown.Button(CExcludeDlg::IDC_CLEAR)->click();
    QCOMPARE(shown.Extensions()->toPlainText(), QString());
}

void ExcludeDlgTest::FailedWriteKeepsTheOldFile()
{
    CWizardTestUi ui;
    const std::string before = "<office=doc xls>";
    WriteExcludeFile(before);
    Shown shown;
    shown.AddTemplate("code", "obj exe ilk pdb");
    // Files may grow no further than the old one; a write past that fails instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // The old limits are kept so they can be restored right after OK, before the file is read back
    // and before later tests run.
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Eight bytes is below both the 16-byte old file and the new content, so writing either one
    // fails.
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    shown.Button(quillon::kIdOk)->click();
    setrlimit(RLIMIT_FSIZE, &old);
    // The dialog is still accepted. The failure shows as a single warning box naming Exclude.txt,
    // and the old file survives intact.
    QCOMPARE(shown.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ReadExcludeFile(), before);
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].kind, std::string("box"));
    QCOMPARE(ui.boxes[0].icon, quillon::kIconWarning);
    QVERIFY(ui.LastText().find("Exclude.txt") != std::string::npos);
    // No temporary file is left beside it.
    int files = 0;
    // Counts every entry whose name contains "Exclude", so a leftover copy beside the file would
    // push the count past one.
    for (const auto& entry : std::filesystem::directory_iterator(CAppSettings::GetProjectsFolder()))
        files += entry.path().filename().string().find("Exclude") != std::string::npos;
    QCOMPARE(files, 1);
}

void ExcludeDlgTest::UnreadableFileGivesNoTemplates()
{
    CWizardTestUi ui;
    // A directory at the file's path makes the read fail, which gives one warning box and an empty
    // combo.
    std::filesystem::create_directories(CAppSettings::GetExcludeFile());
    {
        Shown shown;
        QCOMPARE(shown.Combo()->count(), 0);
        QCOMPARE(ui.boxes.size(), size_t(1));
        QCOMPARE(ui.boxes[0].icon, quillon::kIconWarning);
    }
    // The directory is empty, so remove can delete it.
    std::filesystem::remove(CAppSettings::GetExcludeFile());
    // An empty file: no templates, no box.
    WriteExcludeFile("");
    Shown shown;
    QCOMPARE(shown.Combo()->count(), 0);
    // The count stays at one, the box raised by the first dialog.
    QCOMPARE(ui.boxes.size(), size_t(1));
}

void ExcludeDlgTest::NamesAreShownWithTheirControlCharactersEscaped()
{
    // Folders picked whose names hold a line break and a terminal's escape, or look like mark-up:
    // each row and its tip read as the path, its control characters as the log writes them; the
    // item keeps the paths themselves, and a double-click starts the picker in that very folder.
    TempDir t;
    // The folders are created on disk under a temporary directory so that the picked names are
    // real paths.
    const std::string line = t.Str() + "/line\nbreak";
    const std::string esc = t.Str() + "/esc\x1b[31mred";
    const std::string marked = t.Str() + "/<b>x&amp;y";
    for (const std::string& each : {line, esc, marked})
        std::filesystem::create_directories(each);
    CWizardTestUi ui;
    // Three answers for three clicks. The trailing nullopt answers the double-click further down.
    ui.pickerAnswers = {line, esc, marked, std::nullopt};
    CZemItem item;
    item.GetFromPoint().SetPath("/tmp/");
    Shown shown(item);
    for (int i = 0; i < 3; ++i)
        shown.Button(CExcludeDlg::IDC_ADD_FOLDER)->click();
    QListWidget* list = shown.Folders();
    const QString folder = QString::fromStdString(t.Str());
    // Rows follow sorted order, since "<" sorts before "e" and "e" before "l". The line break
    // reads as backslash-n, the escape byte as backslash-x1b, and the mark-up as literal text.
    const QString texts[] = {folder + "/<b>x&amp;y/", folder + "/esc\\x1b[31mred/", folder + "/line\\nbreak/"};
    QCOMPARE(list->count(), 3);
    for (int row = 0; row < 3; ++row) {
        // The drawn row text and the tooltip read back as text are both checked against the same
        // expected string.
        QCOMPARE(quillon::test::ShownText(list, list->indexFromItem(list->item(row))), texts[row]);
        QCOMPARE(quillon::test::ReadText(list->item(row)->toolTip()), texts[row]);
    }
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
    // The picker starts at the real path holding the line break, not at its escaped display form,
    // and with no trailing slash.
    QCOMPARE(QString::fromStdString(ui.pickers.back().startFolder), QString::fromStdString(line));
    shown.Button(quillon::kIdOk)->click();
    // The item stores the raw paths, each with a slash added, in the list's row order.
    QCOMPARE(shown.dialog.GetItem().GetTransform().GetFilter().GetExcludedFolders(),
        std::vector<std::string>({marked + "/", esc + "/", line + "/"}));
}

QUILLON_GUI_TEST(ExcludeDlgTest)
#include "ExcludeDlgTest.moc"
