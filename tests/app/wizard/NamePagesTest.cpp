// The three name pages: their prompts and defaults, the blank-name check by page and mode, and
// the solution page renaming its node.

#include "GuiTest.h"
#include "WizardTestUi.h"

#include "app/wizard/WizardSheet.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "ui/controls/ControlIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using quillon::FindControl;

namespace {

// Builds an item whose source and destination points both have a name and a path; the blank-name
// and rename tests start from it so the pages before the name page have their entries filled.
CZemItem CompleteItem()
{
    CZemItem item;
    item.SetDefaults();
    item.GetFromPoint().SetName("Docs");
    item.GetFromPoint().SetPath("/tmp/docs/");
    item.GetToPoint().SetName("Backup");
    item.GetToPoint().SetPath("/tmp/backup/");
    return item;
}

} // namespace

class NamePagesTest : public QObject {
    Q_OBJECT
private slots:
    void PromptsAndDefaults();
    void BlankNamesAreRefused();
    void BlankJobNamePassesOkInProperties();
    void SolutionPageRenamesItsNode();
};

void NamePagesTest::PromptsAndDefaults()
{
    // An item with no names at all: building each page over it fills in that page's default name,
    // as the three comparisons right after the constructors show.
    CZemItem empty;
    CZemNode root("Root", 1);
    CPageRootName rootPage(&empty, &root);
    CPageProjectName projectPage(&empty, &root);
    CPageTransaction jobPage(&empty, &root);
    QCOMPARE(empty.GetSolutionName(), std::string("My Solution"));
    QCOMPARE(empty.GetProjectName(), std::string("My Project"));
    QCOMPARE(empty.GetJobName(), std::string("Trans"));
    // Reads the first QLabel found under the page, which holds the page's prompt.
    auto prompt = [](QWidget& page) { return page.findChild<QLabel*>()->text(); };
    QCOMPARE(prompt(rootPage), QString("Type solution name here:"));
    QCOMPARE(prompt(projectPage), QString("Type your project name here:"));
    QCOMPARE(prompt(jobPage), QString("Type your transaction  name here:"));

    // An item that already has a solution name keeps it when the root page is built, and a null
    // node is accepted here.
    CZemItem named;
    named.SetSolutionName("Home");
    CPageRootName keeps(&named, nullptr);
    QCOMPARE(named.GetSolutionName(), std::string("Home"));
}

void NamePagesTest::BlankNamesAreRefused()
{
    // mode is the sheet mode, kind is the number the node is built with, caption picks the page to
    // stop on, and button is the one pressed with the blank name.
    struct Case {
        int mode;
        int kind;
        const char* caption;
        int button;
    };
    // Properties mode presses OK instead of Next; the transaction page in properties mode is
    // absent here because it accepts a blank name, as the next test shows.
    const Case cases[] = {
        {CWizardSheet::kModeWizard, 1, "Solution Name", quillon::ID_WIZNEXT},
        {CWizardSheet::kModeWizard, 1, "Project Name", quillon::ID_WIZNEXT},
        {CWizardSheet::kModeWizard, 1, "Transaction Name", quillon::ID_WIZNEXT},
        {CWizardSheet::kModeProperties, 1, "Solution Name", quillon::kIdOk},
        {CWizardSheet::kModeProperties, 2, "Project Name", quillon::kIdOk},
        {CWizardSheet::kModeAdd, 1, "Project Name", quillon::ID_WIZNEXT},
        {CWizardSheet::kModeAdd, 2, "Transaction Name", quillon::ID_WIZNEXT},
    };
    for (const Case& c : cases) {
        // A string of spaces counts as blank just as the empty string does.
        for (const char* blank : {"", "   "}) {
            // A fresh recorder for each case, so boxes holds only the message from this one press.
            quillon::test::CWizardTestUi ui;
            CZemItem item = CompleteItem();
            CZemNode node("Node", c.kind);
            CWizardSheet sheet(&item, &node, c.mode);
            QVERIFY(sheet.Prepare());
            sheet.show();
            // Presses Next until the page with the wanted caption is active; the complete item
            // lets each earlier page pass.
            while (sheet.GetActivePage()->GetCaption() != c.caption)
                FindControl<QPushButton>(&sheet, quillon::ID_WIZNEXT)->click();
            // Kept so the refusal can be shown to leave the sheet on the same page.
            const int page = sheet.GetActiveIndex();
            FindControl<QLineEdit>(sheet.GetActivePage(), 1001)->setText(blank);
            FindControl<QPushButton>(&sheet, c.button)->click();
            // Exactly one message box, with this text and caption, and focus sent back to the name
            // edit, id 1001.
            QCOMPARE(ui.boxes.size(), size_t(1));
            QCOMPARE(ui.LastText(), std::string("The Name field must be entered"));
            QCOMPARE(ui.LastCaption(), std::string("Entry is Missing"));
            QCOMPARE(ui.LastFocus(), std::string("1001"));
            QVERIFY(sheet.isVisible());
            QVERIFY(!sheet.IsEnded());
            QCOMPARE(sheet.GetActiveIndex(), page);
        }
    }
}

void NamePagesTest::BlankJobNamePassesOkInProperties()
{
    quillon::test::CWizardTestUi ui;
    CZemItem item = CompleteItem();
    // A node of kind 3 in properties mode: here a whitespace-only job name is accepted with no
    // message box and stored exactly as typed.
    CZemNode job("Trans", 3);
    CWizardSheet sheet(&item, &job, CWizardSheet::kModeProperties);
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        FindControl<QLineEdit>(&sheet, 1001)->setText("   ");
        FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
    });
    QVERIFY(CWizardSheet::IsAccepted(result));
    QVERIFY(ui.boxes.empty());
    QCOMPARE(item.GetJobName(), std::string("   "));
}

void NamePagesTest::SolutionPageRenamesItsNode()
{
    quillon::test::CWizardTestUi ui;
    CZemItem item = CompleteItem();
    CZemNode root("Old", 1);
    // Reset to 0 first, so the 1 checked at the end can only come from the rename on OK.
    root.SetModified(0);
    CWizardSheet sheet(&item, &root, CWizardSheet::kModeProperties);
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        FindControl<QLineEdit>(&sheet, 1001)->setText("  Home ");
        FindControl<QPushButton>(&sheet, quillon::kIdOk)->click();
    });
    QVERIFY(CWizardSheet::IsAccepted(result));
    // Stored as typed, not trimmed.
    QCOMPARE(item.GetSolutionName(), std::string("  Home "));
    // The node takes the same untrimmed name as the item.
    QCOMPARE(root.GetName(), std::string("  Home "));
    QCOMPARE(root.GetModified(), 1u);
}

QUILLON_GUI_TEST(NamePagesTest)
#include "NamePagesTest.moc"
