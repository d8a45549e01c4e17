// The sheet host in both modes with the page bases of the two programs.

#include "GuiTest.h"

#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/sheet/PageRoot.h"
#include "ui/sheet/PageWizard.h"
#include "ui/sheet/SheetHost.h"

#include <QPushButton>
#include <QTabWidget>

#include <array>
#include <memory>
#include <vector>

using quillon::CSheetHost;
using quillon::FindControl;

namespace {

// A page that counts what the sheet asks of it and answers as told.
template <class TBase>
class CProbePage : public TBase {
public:
    // Counts each call and answers 1 while valid is set and 0 otherwise, so a test can make a page
    // refuse OK or Finish and then see how often the sheet asked.
    int Validate() override
    {
        ++validations;
        return valid ? 1 : 0;
    }
    // Counts each time the sheet asks the page to give up the front and refuses when leavable is
    // cleared; a refusal is what keeps a tab or a wizard page in place.
    bool OnKillActive() override
    {
        ++leaves;
        return leavable;
    }
    // Counts initialisations and still runs the base's, so a page the sheet never brought forward
    // keeps inits at zero.
    bool OnInitDialog() override
    {
        ++inits;
        return TBase::OnInitDialog();
    }

    // Tests set the two answers before acting and read the three counters afterwards; every page
    // starts out accepting everything and never asked.
    bool valid = true;
    bool leavable = true;
    int validations = 0;
    int leaves = 0;
    int inits = 0;
};

// The three wizard buttons as seen on screen, compared field by field against an expected row.
struct Buttons {
    bool back, next, finish;
};

// A button counts as shown when it is visible and can be pressed.
Buttons ShownButtons(const CSheetHost& sheet)
{
    // A button the sheet lacks counts as not shown, so a properties sheet gives all three as
    // false.
    auto shown = [&](int id) {
        auto* button = FindControl<QPushButton>(&sheet, id);
        return button && button->isVisible() && button->isEnabled();
    };
    return {shown(quillon::ID_WIZBACK), shown(quillon::ID_WIZNEXT), shown(quillon::ID_WIZFINISH)};
}

// The sheet must hold a button with this id, because the found pointer is used without a check.
void Press(const CSheetHost& sheet, int id)
{
    FindControl<QPushButton>(&sheet, id)->click();
}

// Adds the pages to a properties sheet and shows it; its tabs.
template <class Pages>
QTabWidget* ShowWith(CSheetHost& sheet, Pages& pages)
{
    // Pages go in before Prepare, and show comes after it; the tab widget found may be null, which
    // pagesOutliveTheirSheet checks through QVERIFY.
    for (auto& page : pages)
        sheet.AddPage(&page);
    sheet.Prepare();
    sheet.show();
    return sheet.findChild<QTabWidget*>();
}

} // namespace

class SheetHostTest : public QObject {
    Q_OBJECT

private slots:
    void wizardButtonsFollowThePagesPlace();
    void singlePageShowsFinishAloneAndEnterPressesIt();
    void finishEndsOnlyWhenThePageValidates();
    void wizardSheetReopensOnThePageItWasClosedOn();
    void startIndexBeyondThePagesOpensPageZero();
    void sheetWithoutPagesAnswersCancelUnshown();
    void okBringsARefusingPageToTheFront();
    void refusedReadKeepsTheTab();
    void pagesOutliveTheirSheet();
};

// Walks a three-page wizard forward with Next, checking both the flags the host reports and the
// buttons a user can press, then steps back once.
void SheetHostTest::wizardButtonsFollowThePagesPlace()
{
    std::array<CPageRoot, 3> pages;
    CSheetHost sheet("Wizard", nullptr, 0, CSheetHost::Mode::Wizard);
    for (CPageRoot& page : pages)
        sheet.AddPage(&page);
    QVERIFY(sheet.Prepare());
    sheet.show();

    // One row per page: the first page shows only Next, the middle one Back and Next, and the last
    // Back and Finish.
    const struct {
        int flags;
        Buttons shown;
    } expected[] = {
        {2, {false, true, false}},
        {3, {true, true, false}},
        {7, {true, false, true}},
    };
    // Checks each page before pressing Next, so Next is pressed twice and the loop ends on page 2
    // without a third press.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sheet.GetActiveIndex(), i);
        QCOMPARE(sheet.GetWizardButtons(), expected[i].flags);
        const Buttons shown = ShownButtons(sheet);
        QCOMPARE(shown.back, expected[i].shown.back);
        QCOMPARE(shown.next, expected[i].shown.next);
        QCOMPARE(shown.finish, expected[i].shown.finish);
        if (i < 2)
            Press(sheet, quillon::ID_WIZNEXT);
    }
    // Back goes back, and the buttons follow.
    Press(sheet, quillon::ID_WIZBACK);
    QCOMPARE(sheet.GetActiveIndex(), 1);
    QCOMPARE(sheet.GetWizardButtons(), 3);

    // The properties form posts no wizard buttons.
    CPageRoot single;
    // Built with only a title, the sheet is in properties mode: it has an OK button, no Next
    // button, and reports flags 0.
    CSheetHost properties("Schedule");
    properties.AddPage(&single);
    QVERIFY(properties.Prepare());
    QCOMPARE(properties.GetWizardButtons(), 0);
    QVERIFY(FindControl<QPushButton>(&properties, quillon::kIdOk));
    QVERIFY(!FindControl<QPushButton>(&properties, quillon::ID_WIZNEXT));
}

void SheetHostTest::singlePageShowsFinishAloneAndEnterPressesIt()
{
    CProbePage<CPageRoot> page;
    CSheetHost sheet("Wizard", nullptr, 0, CSheetHost::Mode::Wizard);
    sheet.AddPage(&page);
    // The second lambda acts on the open sheet while DoModal runs; pressing Return on a lone
    // wizard page triggers Finish, ending with OK after exactly one validation.
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        QCOMPARE(sheet.GetWizardButtons(), 6);
        const Buttons shown = ShownButtons(sheet);
        QVERIFY(!shown.back && !shown.next && shown.finish);
        QTest::keyClick(&sheet, Qt::Key_Return);
    });
    QCOMPARE(result, quillon::kIdOk);
    QCOMPARE(page.validations, 1);
}

void SheetHostTest::finishEndsOnlyWhenThePageValidates()
{
    CPageWizard first;
    CProbePage<CPageWizard> last;
    // The last page refuses at first, so the first Finish leaves the sheet visible; only after
    // valid is set does the second Finish end it, which makes two validations.
    last.valid = false;
    CSheetHost sheet("Wizard", nullptr, 0, CSheetHost::Mode::Wizard);
    sheet.AddPage(&first);
    sheet.AddPage(&last);
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        Press(sheet, quillon::ID_WIZNEXT);
        Press(sheet, quillon::ID_WIZFINISH);
        QVERIFY(sheet.isVisible());
        last.valid = true;
        Press(sheet, quillon::ID_WIZFINISH);
    });
    QCOMPARE(result, quillon::kIdOk);
    QCOMPARE(last.validations, 2);
}

void SheetHostTest::wizardSheetReopensOnThePageItWasClosedOn()
{
    int index = 0;
    {
        std::array<CPageWizard, 3> pages;
        CSheetHost sheet("Properties", nullptr, 0, CSheetHost::Mode::Wizard);
        // The host writes the active index through this pointer as the wizard moves, so the value
        // outlives the sheet's scope.
        sheet.SetActiveIndexPointer(&index);
        for (CPageWizard& page : pages)
            sheet.AddPage(&page);
        const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
            Press(sheet, quillon::ID_WIZNEXT);
            QCOMPARE(index, 1);
            Press(sheet, quillon::ID_WIZNEXT);
            QCOMPARE(index, 2);
            // Closing with reject gives Cancel yet leaves index at the last page reached.
            sheet.reject();
        });
        QCOMPARE(result, quillon::kIdCancel);
    }
    QCOMPARE(index, 2);
    // A new sheet with new pages, as each command makes them, starts where the last one ended.
    std::array<CPageWizard, 3> pages;
    // This sheet is in properties mode and reads the same index when prepared, so both its active
    // index and its current tab start at 2.
    CSheetHost sheet("Properties");
    sheet.SetActiveIndexPointer(&index);
    for (CPageWizard& page : pages)
        sheet.AddPage(&page);
    QVERIFY(sheet.Prepare());
    QCOMPARE(sheet.GetActiveIndex(), 2);
    QCOMPARE(sheet.findChild<QTabWidget*>()->currentIndex(), 2);
}

void SheetHostTest::startIndexBeyondThePagesOpensPageZero()
{
    // Three out-of-range starts for three pages: 3 and 17 lie past the last index and -1 below
    // zero; each falls back to page 0.
    for (int start : {3, 17, -1}) {
        std::array<CPageRoot, 3> pages;
        CSheetHost sheet("Properties", nullptr, start);
        for (CPageRoot& page : pages)
            sheet.AddPage(&page);
        QVERIFY(sheet.Prepare());
        QCOMPARE(sheet.GetActiveIndex(), 0);
    }
}

void SheetHostTest::sheetWithoutPagesAnswersCancelUnshown()
{
    // In either mode an empty sheet's DoModal returns Cancel without emitting finished or showing,
    // and Prepare then fails.
    for (CSheetHost::Mode mode : {CSheetHost::Mode::Properties, CSheetHost::Mode::Wizard}) {
        CSheetHost sheet("Properties", nullptr, 0, mode);
        bool shown = false;
        QObject::connect(&sheet, &QDialog::finished, [&] { shown = true; });
        QCOMPARE(sheet.DoModal(), quillon::kIdCancel);
        QVERIFY(!shown);
        QVERIFY(!sheet.isVisible());
        QVERIFY(!sheet.Prepare());
    }
}

void SheetHostTest::okBringsARefusingPageToTheFront()
{
    // Page 1 refuses validation; visiting tab 1 and coming back makes page 0 leave once, while
    // page 2 is never brought forward.
    std::array<CProbePage<CPageRoot>, 3> pages;
    pages[1].valid = false;
    CSheetHost sheet("Properties");
    QTabWidget* tabs = ShowWith(sheet, pages);
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    QCOMPARE(pages[0].leaves, 1);
    // OK validates the pages that were shown in order; page 1's refusal keeps the sheet open and
    // brings page 1 forward in both the host and the tab widget.
    Press(sheet, quillon::kIdOk);
    QVERIFY(sheet.isVisible() && !sheet.IsEnded());
    QCOMPARE(sheet.GetActiveIndex(), 1);
    QCOMPARE(tabs->currentIndex(), 1);
    // Only the pages that were shown are applied; page 2 never was.
    QCOMPARE(pages[0].validations, 1);
    QCOMPARE(pages[1].validations, 1);
    QCOMPARE(pages[2].validations, 0);
    QCOMPARE(pages[2].inits, 0);

    // Once page 1 accepts, the second OK ends the sheet with OK as its result.
    pages[1].valid = true;
    Press(sheet, quillon::kIdOk);
    QVERIFY(sheet.IsEnded());
    QCOMPARE(sheet.result(), quillon::kIdOk);
}

void SheetHostTest::refusedReadKeepsTheTab()
{
    std::array<CProbePage<CPageRoot>, 2> pages;
    // Page 0 refuses to leave, so the tab widget's switch to tab 1 is undone and page 1 is never
    // initialised.
    pages[0].leavable = false;
    CSheetHost sheet("Properties");
    QTabWidget* tabs = ShowWith(sheet, pages);
    tabs->setCurrentIndex(1);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(sheet.GetActiveIndex(), 0);
    QCOMPARE(pages[1].inits, 0);
    // OK reads the current page first and stays when the read is refused.
    Press(sheet, quillon::kIdOk);
    QVERIFY(!sheet.IsEnded());
    // The refused read stopped OK before any page was validated.
    QCOMPARE(pages[0].validations, 0);

    CPageWizard a;
    CProbePage<CPageWizard> b;
    b.leavable = false;
    // The wizard starts on page 1, whose page refuses to leave, so Back keeps it at index 1.
    CSheetHost wizard("Wizard", nullptr, 1, CSheetHost::Mode::Wizard);
    wizard.AddPage(&a);
    wizard.AddPage(&b);
    QVERIFY(wizard.Prepare());
    Press(wizard, quillon::ID_WIZBACK);
    QCOMPARE(wizard.GetActiveIndex(), 1);
}

void SheetHostTest::pagesOutliveTheirSheet()
{
    auto page = std::make_unique<CPageRoot>();
    {
        CSheetHost sheet("Properties");
        sheet.AddPage(page.get());
        QVERIFY(sheet.Prepare());
        // A page added to a prepared sheet points back to it; once that sheet is destroyed, both
        // its sheet pointer and its parent widget are cleared.
        QCOMPARE(page->GetSheet(), &sheet);
    }
    QCOMPARE(page->GetSheet(), nullptr);
    QCOMPARE(page->parentWidget(), nullptr);

    // Pages leave a sheet that goes without being read, even one that would refuse.
    std::array<CProbePage<CPageRoot>, 2> refusing;
    {
        for (auto& p : refusing)
            p.leavable = false;
        CSheetHost sheet("Properties");
        QVERIFY(ShowWith(sheet, refusing));
    }
    // Destroying the sheet does not ask its pages to leave, so neither refusing page's counter
    // moves.
    QCOMPARE(refusing[0].leaves, 0);
    QCOMPARE(refusing[1].leaves, 0);

    // And a page that goes first leaves its sheet.
    CSheetHost sheet("Properties");
    auto gone = std::make_unique<CPageRoot>();
    CPageRoot stays;
    sheet.AddPage(gone.get());
    sheet.AddPage(&stays);
    QVERIFY(sheet.Prepare());
    sheet.show();
    // Deleting a page while the sheet is open leaves an empty slot at index 0; the remaining page
    // keeps index 1, becomes the active page, and OK still ends the sheet.
    gone.reset();
    QCOMPARE(sheet.GetPage(0), nullptr);
    QCOMPARE(sheet.GetPageIndex(&stays), 1);
    QCOMPARE(sheet.GetActivePage(), &stays);
    Press(sheet, quillon::kIdOk);
    QVERIFY(sheet.IsEnded());
}

QUILLON_GUI_TEST(SheetHostTest)
#include "SheetHostTest.moc"
