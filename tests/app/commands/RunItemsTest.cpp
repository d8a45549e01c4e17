// Run on real folders: two Sources copied byte for byte after Yes, nothing after No, a run with
// an error showing its box and handing "Info.txt" to the viewer, an empty list, and the scheduler's
// name free again after the run as a child process sees it.

#include "GuiTest.h"

#include "CommandsTestSupport.h"
#include "platform/desktop/KnownFolders.h"
#include "support/RecordingLauncher.h"

#include <QProcess>

using cmdtest::Fixture;

namespace {

// 0 when a child process finds the scheduler's name taken, 1 when it could take it.
int ChildFindsKorvathTaken()
{
    const QString script = "import fcntl, sys\n"
                           "f = open(sys.argv[1], 'a+')\n"
                           "try:\n"
                           "    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                           "except OSError:\n"
                           "    sys.exit(0)\n"
                           "sys.exit(1)\n";
    QProcess child;
    child.start("/usr/bin/python3",
        {"-c", script, QString::fromStdString(quillon::RuntimeFolder() + "/Korvath.lock")});
    if (!child.waitForFinished(20000))
        return -1;
    return child.exitCode();
}

} // namespace

class RunItemsTest : public QObject {
    Q_OBJECT

private slots:
    void answersAndCopies();
    void failingRunShowsTheLog();
    void emptyListRunsNothing();
};

void RunItemsTest::answersAndCopies()
{
    Fixture f;
    RecordingLauncher launcher;
    QCOMPARE(ChildFindsKorvathTaken(), 1);
    f.doc.SelectNode(f.Node("Task"));
    QCOMPARE(f.doc.GetOperations().GetCount(), size_t(2));
    // A folder is copied into the destination under its own name.
    const std::pair<const char*, const char*> copies[] = {
        {"SrcA/a.txt", "DstA/SrcA/a.txt"}, {"SrcA/sub/deep.bin", "DstA/SrcA/sub/deep.bin"},
        {"SrcB/b.txt", "DstB/SrcB/b.txt"}};

    f.ui.answers = {quillon::kIdNo};
    f.doc.RunItems();
    QCOMPARE(f.ui.boxes.size(), size_t(1));
    QCOMPARE(f.ui.boxes[0].text, std::string("Are you sure you want to run the transaction?"));
    QCOMPARE(f.ui.boxes[0].caption, std::string("Run confirmation"));
    for (const auto& [from, to] : copies)
        QVERIFY2(!std::filesystem::exists(f.data + to), to);

    f.ui.boxes.clear();
    f.ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    QCOMPARE(f.ui.boxes.size(), size_t(1));
    for (const auto& [from, to] : copies)
        QCOMPARE(ReadTextFile(f.data + to), ReadTextFile(f.data + from));
    QVERIFY(launcher.opened.empty());
    QVERIFY(!f.doc.m_strT5.empty());
    // The run has ended: the scheduler's name is free again.
    QCOMPARE(ChildFindsKorvathTaken(), 1);
}

void RunItemsTest::failingRunShowsTheLog()
{
    Fixture f;
    RecordingLauncher launcher;
    // A destination below a regular file cannot be made, root or not.
    WriteTextFile(f.data + "blocker", "x");
    f.Node("DstA")->GetPoint().SetUrl(f.data + "blocker/DstA/");
    f.doc.SelectNode(f.Node("SrcA"));
    f.ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    QCOMPARE(f.ui.boxes.size(), size_t(2));
    QCOMPARE(f.ui.boxes[1].kind, std::string("error"));
    QCOMPARE(f.ui.boxes[1].text,
        std::string("Found error while backing up files. Please see log information"));
    QCOMPARE(f.ui.boxes[1].caption, std::string("Error"));
    QCOMPARE(launcher.opened.size(), size_t(1));
    QCOMPARE(std::filesystem::path(launcher.opened[0]).filename().string(), std::string("Info.txt"));
    std::string expected = f.doc.m_strT5;
    std::replace(expected.begin(), expected.end(), '\r', ' ');
    QVERIFY(!expected.empty());
    QCOMPARE(ReadTextFile(launcher.opened[0]), expected);
}

void RunItemsTest::emptyListRunsNothing()
{
    Fixture f;
    RecordingLauncher launcher;
    f.doc.SelectNode(nullptr);
    QVERIFY(f.doc.GetOperations().IsEmpty());
    f.ui.answers = {quillon::kIdYes};
    f.doc.RunItems();
    // Only the question: no error, no log.
    QCOMPARE(f.ui.boxes.size(), size_t(1));
    QCOMPARE(f.ui.boxes[0].caption, std::string("Run confirmation"));
    QVERIFY(launcher.opened.empty());
}

QUILLON_GUI_TEST(RunItemsTest)
#include "RunItemsTest.moc"
