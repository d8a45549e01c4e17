// "Log": the Database folder's log files, each row showing its own file, the text up to a zero
// byte, Parvelle's own log read while it is written, and "Show" handing the path to the viewer.

#include "GuiTest.h"

#include "app/log/LogFileDlg.h"
#include "model/app/AppSettings.h"
#include "model/log/LogFile.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/app/ViewerFailureBox.h"
#include "ui/controls/ControlIds.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quillon::FindControl;

namespace {

// The folder the dialog lists its log files from.
fs::path Database()
{
    return CAppSettings::GetDatabaseFolder();
}

void FreshDatabaseFolder()
{
    fs::remove_all(Database());
    fs::create_directories(Database());
}

// Builds a dialog, calls InitDialog before show, and looks up the list, content and Show controls
// by their ids for the tests.
struct Shown {
    Shown()
    {
        dialog.InitDialog();
        dialog.show();
        list = FindControl<QListWidget>(&dialog, CLogFileDlg::kIdList);
        content = FindControl<QPlainTextEdit>(&dialog, CLogFileDlg::kIdContent);
        show = FindControl<QPushButton>(&dialog, CLogFileDlg::kIdShow);
    }
    void Choose(const QString& name)
    {
        // Matches the row's raw text exactly; QVERIFY returns only from Choose, so a missing row
        // leaves the selection as it was.
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
    }
    QStringList Rows() const
    {
        QStringList rows;
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text();
        return rows;
    }
    CLogFileDlg dialog;
    QListWidget* list = nullptr;
    QPlainTextEdit* content = nullptr;
    QPushButton* show = nullptr;
};

} // namespace

class LogFileDlgTest : public QObject {
    Q_OBJECT

private slots:
    void eachRowShowsItsOwnFile()
    {
        quillon::CRecordingUi ui;
        FreshDatabaseFolder();
        // Made in an order other than the sorted one, so the folder lists them unsorted too.
        for (const char* name : {"Parvelle_2024_03.log", "Parvelle_2023_12.log", "Old.LOG",
                 "Parvelle.db", "notes.txt"})
            WriteTextFile(Database() / name, std::string("content of ") + name);
        // A folder named like a log file must not be listed.
        fs::create_directory(Database() / "folder.log");
        Shown shown;
        QCOMPARE(shown.dialog.windowTitle(), QString("Log"));
        // Rows come sorted by name, "Old.LOG" counts despite its upper-case extension, and the .db
        // file, the .txt file and the folder are all left out.
        QCOMPARE(shown.Rows(), (QStringList{"Old.LOG", "Parvelle_2023_12.log", "Parvelle_2024_03.log"}));
        // Show stays disabled until a row is chosen.
        QVERIFY(!shown.show->isEnabled());
        for (const QString& name : shown.Rows()) {
            shown.Choose(name);
            QCOMPARE(shown.content->toPlainText(), "content of " + name);
            // GetChosenPath gives the full path in the Database folder, not just the row's name.
            QCOMPARE(shown.dialog.GetChosenPath(), (Database() / name.toStdString()).string());
            QVERIFY(shown.show->isEnabled());
        }
        QVERIFY(shown.content->isReadOnly());
        QCOMPARE(shown.content->lineWrapMode(), QPlainTextEdit::NoWrap);
        // The content is read-only, unwrapped and 8 point; a fixed pitch is accepted from either
        // the font itself or the font actually resolved.
        QCOMPARE(shown.content->font().pointSize(), 8);
        QVERIFY(shown.content->font().fixedPitch() || QFontInfo(shown.content->font()).fixedPitch());
        QVERIFY(ui.boxes.empty());
    }

    void textEndsAtTheFirstZeroByteAndBadBytesAreReplaced()
    {
        TempDir dir;
        // The lengths 25 and 11 are given so std::string keeps the zero byte instead of stopping
        // at it; the lone 0xff byte is not valid UTF-8 and shows as U+FFFD, while the valid
        // two-byte é stays.
        const struct {
            std::string bytes;
            QString shown;
        } cases[] = {
            {std::string("line one\r\nline two\0hidden", 25), "line one\r\nline two"},
            {std::string("\0all hidden", 11), ""},
            {"caf\xc3\xa9 \xff end", QString::fromUtf8("café \xef\xbf\xbd end")},
            {"", ""},
        };
        for (const auto& c : cases) {
            // The same file is rewritten for each case.
            WriteTextFile(dir.Path() / "x.log", c.bytes);
            QCOMPARE(CLogFileDlg::ReadLogText((dir.Path() / "x.log").string()), c.shown);
        }
    }

    void theCurrentLogIsReadWhileItIsWrittenAndLosesNoLine()
    {
        quillon::CRecordingUi ui;
        FreshDatabaseFolder();
        const std::string path = CAppSettings::GetLogFilePath();
        // Turns logging on for this case; the call with an empty first argument after Close turns
        // it back off.
        CLogFile::EnableFromOptions("/log", "log");
        QVERIFY(CLogFile::Open(path));
        // Flush puts a line in the file while Append only buffers "pending", yet the dialog must
        // show both, and the file ends with all four lines in order, so viewing loses no buffered
        // line.
        CLogFile::Flush("first\r\n");
        CLogFile::Append("pending\r\n");
        {
            Shown shown;
            shown.Choose(QString::fromStdString(fs::path(path).filename().string()));
            QCOMPARE(shown.dialog.GetContent(), QString("first\r\npending\r\n"));
            // Reading the current log leaves it open for further writes.
            QVERIFY(CLogFile::IsOpen());
            CLogFile::Flush("after viewing\r\n");
            RecordingLauncher launcher;
            shown.show->click();
            // RecordingLauncher records the path instead of starting a viewer; exactly one path
            // must be handed over.
            QCOMPARE(launcher.opened, std::vector<std::string>{path});
            CLogFile::Flush("after showing\r\n");
        }
        QVERIFY(CLogFile::Close());
        CLogFile::EnableFromOptions("", "log");
        QCOMPARE(ReadTextFile(path), std::string("first\r\npending\r\nafter viewing\r\nafter showing\r\n"));
        QVERIFY(ui.boxes.empty());
        // Every wait cursor raised while reading is taken down again.
        QCOMPARE(ui.waitCursorDepth, 0);
    }

    void showHandsOverExactlyThePathAsOneArgument()
    {
        FreshDatabaseFolder();
        // The semicolon, $(x) and quotes would mean something to a shell, so the launcher must
        // receive the path as one unchanged argument.
        const std::string name = "odd name; $(x) 'q'.log";
        WriteTextFile(Database() / name, "x");
        RecordingLauncher launcher;
        Shown shown;
        shown.Choose(QString::fromStdString(name));
        shown.show->click();
        QCOMPARE(launcher.opened, std::vector<std::string>{(Database() / name).string()});
    }

    void namesAreShownWithTheirControlCharactersEscaped()
    {
        // Log files named with a line break and a terminal's escape: the rows show the names as
        // the log writes them, and each still reads and shows its own file.
        FreshDatabaseFolder();
        const std::pair<std::string, QString> names[] = {
            {"line\nbreak.log", "line\\nbreak.log"}, {"esc\x1b[31mred.log", "esc\\x1b[31mred.log"}};
        for (const auto& [name, text] : names)
            WriteTextFile(Database() / name, "content of " + name);
        RecordingLauncher launcher;
        Shown shown;
        for (const auto& [name, text] : names) {
            shown.Choose(QString::fromStdString(name));
            QListWidgetItem* row = shown.list->currentItem();
            QCOMPARE(quillon::test::ShownText(shown.list, shown.list->indexFromItem(row)), text);
            QCOMPARE(shown.dialog.GetChosenPath(), (Database() / name).string());
            QCOMPARE(shown.content->toPlainText().toStdString(), "content of " + name);
            shown.show->click();
            QCOMPARE(launcher.opened.back(), (Database() / name).string());
        }
    }

    // The real launcher with a stand-in xdg-open first on PATH (or none at all): every failure
    // comes back as a box naming the file and the reason.
    void aFailingOpenerGivesABox()
    {
        FreshDatabaseFolder();
        WriteTextFile(Database() / "Run.log", "x");
        // A tools folder next to the Database folder becomes the whole PATH, so only the script
        // written there, or nothing, is found as xdg-open.
        const fs::path tools = fs::path(CAppSettings::GetDatabaseFolder()).parent_path() / "tools";
        const std::string path = (Database() / "Run.log").string();
        const char* const savedPath = std::getenv("PATH");
        const std::string previous = savedPath ? savedPath : "";
        // Exit code 3 must give "no program" and 2 "file missing", and a missing xdg-open must
        // give the start error.
        const struct {
            const char* name;
            const char* script; // null: no xdg-open on PATH
            std::string reason;
        } cases[] = {
            {"no program for the file", "exit 3", "No program to open it was found."},
            {"file gone", "exit 2", "The file does not exist."},
            {"no xdg-open", nullptr, "xdg-open could not be started: No such file or directory."},
        };
        for (const auto& c : cases) {
            fs::remove_all(tools);
            fs::create_directories(tools);
            if (c.script) {
                WriteTextFile(tools / "xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
                // owner_all gives the script the execute bit it needs to run.
                fs::permissions(tools / "xdg-open", fs::perms::owner_all);
            }
            quillon::CRecordingUi ui;
            quillon::CViewerFailureBox boxes;
            setenv("PATH", tools.c_str(), 1);
            Shown shown;
            shown.Choose("Run.log");
            shown.show->click();
            // PATH is restored right after the click; the box is awaited for up to 20000 ms
            // because it may arrive after click returns.
            setenv("PATH", previous.c_str(), 1);
            QVERIFY2(quillon::test::WaitFor([&] { return !ui.boxes.empty(); }, 20000), c.name);
            QCOMPARE(ui.boxes.size(), size_t(1));
            QCOMPARE(ui.boxes[0].kind, std::string("error"));
            // The box names the full path, then a blank line, then the reason.
            QCOMPARE(ui.boxes[0].text, "Could not open\n" + path + "\n\n" + c.reason);
        }
        // Restores PATH once more after the loop, leaving the variable as it was found.
        setenv("PATH", previous.c_str(), 1);
    }

    void noLogFilesGiveAnEmptyListAndNoShow()
    {
        // The folder is removed entirely, not just emptied, so a missing Database folder must
        // still give an empty list, no content and Show disabled.
        fs::remove_all(Database());
        Shown shown;
        QCOMPARE(shown.list->count(), 0);
        QVERIFY(!shown.show->isEnabled());
        QVERIFY(shown.content->toPlainText().isEmpty());
    }

    void aFileRemovedAfterListingShowsNothing()
    {
        quillon::CRecordingUi ui;
        FreshDatabaseFolder();
        WriteTextFile(Database() / "Gone.log", "was here");
        Shown shown;
        // The file is removed after listing but before it is chosen; choosing it then shows
        // nothing and raises no box.
        fs::remove(Database() / "Gone.log");
        shown.Choose("Gone.log");
        QVERIFY(shown.content->toPlainText().isEmpty());
        QVERIFY(ui.boxes.empty());
    }
};

QUILLON_GUI_TEST(LogFileDlgTest)
#include "LogFileDlgTest.moc"
