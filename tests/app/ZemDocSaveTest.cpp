// Saving: the tree's mark-up and its ".bak", a target that cannot be written, and "Save changes?"
// with each answer whether the write works or fails.

#include "GuiTest.h"

#include "AppTestSupport.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"
#include "ui/commands/CommandIds.h"

namespace fs = std::filesystem;

class ZemDocSaveTest : public QObject {
    Q_OBJECT

private slots:
    void init() { apptest::FreshHome(); }
    void saveWritesTheTreeAndABackup();
    void unwritableTargetKeepsTheDocumentModified();
    void saveModifiedAnswers();
    void saveIsEnabledWithATree();
};

void ZemDocSaveTest::saveWritesTheTreeAndABackup()
{
    quillon::CRecordingUi ui;
    const std::string path = CAppSettings::GetProjectsFolder() + "Sol.dat";
    WriteTextFile(path, "previous text");
    CZemDoc doc(nullptr);
    QVERIFY(doc.OnNewDocument());
    // Unreadable mark-up: the sample replaces it and counts as modified.
    QVERIFY(doc.OnOpenDocument(path));
    QVERIFY(doc.IsModified());
    QVERIFY(doc.RunCommand(quillon::ID_FILE_SAVE));
    QVERIFY(!doc.IsModified());
    QCOMPARE(ReadTextFile(CAppSettings::GetProjectsFolder() + "Sol.bak"), std::string("previous text"));
    std::string markup;
    doc.GetRoot()->ToMarkup(markup);
    QCOMPARE(ReadTextFile(path), markup);
    // Read back, the file gives the same tree.
    CZemDoc again(nullptr);
    QVERIFY(again.OnOpenDocument(path));
    QVERIFY(!again.IsModified());
    QCOMPARE(again.GetRoot()->CountNodes(), 7);
    QCOMPARE(again.GetRoot()->GetGuid(), doc.GetRoot()->GetGuid());
}

void ZemDocSaveTest::unwritableTargetKeepsTheDocumentModified()
{
    quillon::CRecordingUi ui;
    // The path's folder is a regular file: nothing can be written below it (root or not).
    const std::string blocker = CAppSettings::GetProjectsFolder() + "blocker";
    WriteTextFile(blocker, "x");
    const std::string path = blocker + "/Sol.dat";
    CZemDoc doc(nullptr);
    QVERIFY(doc.OnOpenDocument(path));
    QVERIFY(doc.IsModified());
    ui.boxes.clear();
    QVERIFY(doc.RunCommand(quillon::ID_FILE_SAVE));
    QVERIFY(doc.IsModified());
    QCOMPARE(ui.boxes.size(), size_t(1));
    QCOMPARE(ui.boxes[0].kind, std::string("error"));
}

void ZemDocSaveTest::saveModifiedAnswers()
{
    struct Case {
        const char* name;
        int answer;
        bool writable;
        bool result;
        bool modifiedAfter;
        bool written;
    };
    const Case cases[] = {
        {"Yes, written", quillon::kIdYes, true, true, false, true},
        {"Yes, write fails", quillon::kIdYes, false, false, true, false},
        {"No, writable", quillon::kIdNo, true, true, false, false},
        {"No, unwritable", quillon::kIdNo, false, true, false, false},
        {"Cancel, writable", quillon::kIdCancel, true, false, true, false},
        {"Cancel, unwritable", quillon::kIdCancel, false, false, true, false},
    };
    for (const Case& c : cases) {
        apptest::FreshHome();
        quillon::CRecordingUi ui;
        std::string folder = CAppSettings::GetProjectsFolder();
        if (!c.writable) {
            WriteTextFile(folder + "blocker", "x");
            folder += "blocker/";
        }
        const std::string path = folder + "Sol.dat";
        CZemDoc doc(nullptr);
        QVERIFY(doc.OnOpenDocument(path));
        // The sample made for the missing file was written as it was made; what counts here is
        // whether the answer writes it again.
        std::error_code ignored;
        fs::remove(path, ignored);
        // A node's own modified word counts as well as the document's flag.
        doc.SetModifiedFlag(false);
        auto* job = static_cast<CZemNode*>(doc.GetRoot()->FindByName("Job"));
        job->SetModified(CObjNode::kModifiedName);
        QVERIFY(doc.IsModified());
        ui.answers = {c.answer};
        QVERIFY2(doc.SaveModified() == c.result, c.name);
        QVERIFY2(doc.IsModified() == c.modifiedAfter, c.name);
        QVERIFY2(fs::exists(path) == c.written, c.name);
        QCOMPARE(ui.boxes.front().text, std::string("Save changes?"));
        QCOMPARE(ui.boxes.front().caption, std::string("Save data"));
        // Not modified: nothing is asked.
        if (!doc.IsModified()) {
            ui.boxes.clear();
            QVERIFY(doc.SaveModified());
            QVERIFY(ui.boxes.empty());
        }
        doc.SetModifiedFlag(false);
        doc.GetRoot()->ClearModifiedTree();
    }
}

void ZemDocSaveTest::saveIsEnabledWithATree()
{
    quillon::CRecordingUi ui;
    CZemDoc doc(nullptr);
    quillon::CCommandState before(quillon::ID_FILE_SAVE);
    QVERIFY(doc.RunCommandUpdate(quillon::ID_FILE_SAVE, before));
    QVERIFY(!before.IsEnabled());
    QVERIFY(doc.OnOpenDocument(CAppSettings::GetProjectsFolder() + "New.dat"));
    quillon::CCommandState after(quillon::ID_FILE_SAVE);
    doc.RunCommandUpdate(quillon::ID_FILE_SAVE, after);
    QVERIFY(after.IsEnabled());
    doc.SetModifiedFlag(false);
}

QUILLON_GUI_TEST(ZemDocSaveTest)
#include "ZemDocSaveTest.moc"
