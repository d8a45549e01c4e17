// Where the folder and file pickers start for a location text, and the folder picker's title,
// start folder and "New Folder" button as its two forms pass them.

#include "GuiTest.h"
#include "WizardTestUi.h"

#include "app/wizard/DirDialog.h"
#include "app/wizard/PickerService.h"
#include "platform/desktop/KnownFolders.h"
#include "support/ShareMountGuard.h"

#include <filesystem>

// Checks where the pickers start for a location text and what CDirDialog hands the picker, with a
// fake mount table and a recording test UI in place of the desktop. StartFolders feeds texts to
// PickerStartFolder and expects an existing local folder or a mounted share's directory back, and
// the home folder for anything else. DirDialogForms runs both CDirDialog forms against queued
// answers and checks the chosen folder, the flags and each recorded picker call.
class PickerStartFolderTest : public QObject {
    Q_OBJECT
private slots:
    void StartFolders();
    void DirDialogForms();
};

void PickerStartFolderTest::StartFolders()
{
    TempDir share;
    std::filesystem::create_directories(share.Path() / "sub");
    TempDir local;
    // Only host alpha with share docs is mounted, at the share TempDir. Backslash or mixed
    // separators below it map into that directory, and any other host or share falls back to home.
    FakeMountTable mounts(MountLine("cifs", share.Str(), "//alpha/docs"));
    const std::string home = quillon::HomeFolder();
    struct Case {
        std::string location;
        std::string start;
    };
    const Case cases[] = {
        {local.Str(), local.Str()},
        {local.Str() + "/gone", home},
        {"", home},
        {"relative/folder", home},
        {"D:\\Work\\Reports", home},
        {"ftp.example.org/pub/", home},
        {"\\\\alpha\\docs", share.Str()},
        {"\\\\alpha\\docs\\sub\\", share.Str() + "/sub"},
        {"\\\\alpha\\docs/sub", share.Str() + "/sub"},
        {"\\\\alpha\\music", home},
        {"\\\\beta\\docs", home},
    };
    for (const Case& c : cases)
        QCOMPARE(quillon::PickerStartFolder(c.location), c.start);
}

void PickerStartFolderTest::DirDialogForms()
{
    quillon::test::CWizardTestUi ui;
    TempDir local;
    // One answer is used per Browse, in order: a path, a cancel, then the root.
    ui.pickerAnswers = {std::string("/x"), std::nullopt, std::string("/")};
    std::string chosen = "old";
    CDirDialog full("Browse for the folder", local.Str() + "/", nullptr);
    QVERIFY(full.Browse(chosen));
    QCOMPARE(chosen, std::string("/x"));
    QCOMPARE(full.GetFlags(), 0x8045u);
    QCOMPARE(ui.pickers.back().startFolder, local.Str());
    QVERIFY(ui.pickers.back().newFolderButton);
    CDirDialog bare(CDirDialog::NoNewFolder {}, "Show folder", "/", nullptr);
    QVERIFY(!bare.Browse(chosen));
    // A cancelled Browse returns false and empties chosen instead of keeping "old".
    QCOMPARE(chosen, std::string());
    QCOMPARE(bare.GetFlags(), 0x200u);
    QCOMPARE(bare.GetStartFolder(), std::string("/"));
    QCOMPARE(ui.pickers.back().startFolder, std::string("/"));
    QCOMPARE(ui.pickers.back().title, std::string("Show folder"));
    QVERIFY(!ui.pickers.back().newFolderButton);
    QVERIFY(bare.Browse(chosen));
    QCOMPARE(chosen, std::string("/"));
}

QUILLON_GUI_TEST(PickerStartFolderTest)
#include "PickerStartFolderTest.moc"
