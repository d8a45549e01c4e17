// The wizard sheet: its pages by mode and node kind, the wizard buttons by place, the page it
// opens on, and its results.

#include "GuiTest.h"
#include "WizardTestUi.h"

#include "app/wizard/WizardSheet.h"
#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "ui/controls/ControlIds.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <map>

using quillon::FindControl;

namespace {

// Builds CWizardSheet over a CZemItem and a CZemNode of a given kind and mode, and checks which
// pages it adds, which wizard buttons it shows, where it opens and what DoModal returns. Captions
// and ShownButtons read a sheet's state into plain values for QCOMPARE, and modal runs go through
// RunModal, which runs the given steps while DoModal is open. An int passed by pointer holds the
// page a sheet opens on and is written back by the sheet, so two sheets in a row share it.
std::vector<std::string> Captions(CWizardSheet& sheet)
{
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        captions.push_back(sheet.GetPage(i)->GetCaption().toStdString());
    return captions;
}

struct Shown {
    bool back, next, finish;
    bool operator==(const Shown&) const = default;
};

// A button counts as shown only when it exists, is visible and is enabled, so a hidden Back and a
// disabled Back read the same.
Shown ShownButtons(const CWizardSheet& sheet)
{
    auto shown = [&](int id) {
        auto* button = FindControl<QPushButton>(&sheet, id);
        return button && button->isVisible() && button->isEnabled();
    };
    return {shown(quillon::ID_WIZBACK), shown(quillon::ID_WIZNEXT), shown(quillon::ID_WIZFINISH)};
}

} // namespace

class WizardSheetTest : public QObject {
    Q_OBJECT
private slots:
    void PagesByModeAndKind();
    void SheetWithoutPagesShowsNothing();
    void WizardButtonsByPlace();
    void FinishEndsTheWizardAccepted();
    void PropertiesReopenOnTheLastPage();
    void RememberedIndexOutsideTheSheetOpensPageZero();
    void OkAppliesOnlyShownPages();
};

void WizardSheetTest::PagesByModeAndKind()
{
    const std::string RN = "Solution Name", PN = "Project Name", T = "Transaction Name",
                      S = "What?", C = "How?", Sch = "Schedule", D = "Where?";
    using Pages = std::vector<std::string>;
    // mode -> kinds 0 to 6
    const std::map<int, std::vector<Pages>> table = {
        {0, {{}, {PN, T, S, C, Sch, D}, {T, S, C, Sch, D}, {S, C, Sch, D}, {D}, {}, {}}},
        {1, {{}, {RN}, {PN}, {T}, {S, C, Sch}, {D}, {}}},
        {2, {{}, {PN, T, S, C, D}, {T, S, C, D}, {S, C, D}, {D}, {}, {}}},
        {3, {{}, {RN, PN, T, S, C, Sch, D}, {PN, T, S, C, Sch, D}, {T, S, C, Sch, D},
                {S, C, Sch, D}, {D}, {}}},
        {4, {{}, {}, {}, {}, {}, {}, {}}},
    };
    for (const auto& [mode, kinds] : table) {
        for (int kind = 0; kind <= 6; ++kind) {
            CZemItem item;
            item.SetDefaults();
            CZemNode node("Node", kind);
            CWizardSheet sheet(&item, &node, mode, nullptr, nullptr);
            QCOMPARE(Captions(sheet), kinds[static_cast<size_t>(kind)]);
            // Only modes 0 and 3 are wizards, and all five modes keep the title Properties.
            QCOMPARE(sheet.IsWizard(), mode == 0 || mode == 3);
            QCOMPARE(sheet.windowTitle(), QString("Properties"));
        }
    }
}

void WizardSheetTest::SheetWithoutPagesShowsNothing()
{
    CZemItem item;
    // A node of kind 5 in add mode gets no pages, so DoModal returns Cancel without showing the
    // sheet, and the step run inside it sees it hidden.
    CZemNode destination("Backup", 5);
    CWizardSheet sheet(&item, &destination, CWizardSheet::kModeAdd);
    bool shown = false;
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); },
        [&] { shown = sheet.isVisible(); });
    QCOMPARE(result, static_cast<int>(quillon::kIdCancel));
    QVERIFY(!CWizardSheet::IsAccepted(result));
    QVERIFY(!shown);
    QVERIFY(!sheet.isVisible());
}

void WizardSheetTest::WizardButtonsByPlace()
{
    quillon::test::CWizardTestUi ui;
    struct Case {
        int kind;
        int page;
        int flags;
        Shown shown;
    };
    // Four pages below a job in add mode (S, C, Sch, D); one below a source (D).
    const Case cases[] = {
        {3, 0, quillon::PSWIZB_NEXT, {false, true, false}},
        {3, 1, quillon::PSWIZB_NEXT | quillon::PSWIZB_BACK, {true, true, false}},
        {3, 3, quillon::PSWIZB_NEXT | quillon::PSWIZB_BACK | quillon::PSWIZB_FINISH,
            {true, false, true}},
        {4, 0, quillon::PSWIZB_NEXT | quillon::PSWIZB_FINISH, {false, false, true}},
    };
    for (const Case& c : cases) {
        CZemItem item;
        item.SetDefaults();
        CZemNode node("Node", c.kind);
        // The index is handed by pointer, so the sheet opens on that page.
        int index = c.page;
        CWizardSheet sheet(&item, &node, CWizardSheet::kModeAdd, nullptr, &index);
        QVERIFY(sheet.Prepare());
        sheet.show();
        QCOMPARE(sheet.GetActiveIndex(), c.page);
        // Back is on past the first page; when Finish is in the flags, Next stays in them but its
        // button is not shown, on the last of four pages and on a single page.
        QCOMPARE(sheet.GetWizardButtons(), c.flags);
        QCOMPARE(ShownButtons(sheet), c.shown);
        // Enter presses the button in Next's place.
        auto* finish = FindControl<QPushButton>(&sheet, quillon::ID_WIZFINISH);
        auto* next = FindControl<QPushButton>(&sheet, quillon::ID_WIZNEXT);
        QCOMPARE(finish->isDefault(), c.shown.finish);
        QCOMPARE(next->isDefault(), !c.shown.finish);
    }
}

void WizardSheetTest::FinishEndsTheWizardAccepted()
{
    quillon::test::CWizardTestUi ui;
    CZemItem item;
    item.SetDefaults();
    // The destination path is set beforehand so that, with only the name typed, the single Where?
    // page accepts Finish without a message box.
    item.GetToPoint().SetPath("/tmp/to/");
    CZemNode source("Docs", 4);
    CWizardSheet sheet(&item, &source, CWizardSheet::kModeAdd);
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
        FindControl<QLineEdit>(&sheet, 1001)->setText("Backup");
        FindControl<QPushButton>(&sheet, quillon::ID_WIZFINISH)->click();
    });
    QVERIFY(CWizardSheet::IsAccepted(result));
    // Finish applies the page, so the name typed into 1001 reaches the to point.
    QCOMPARE(item.GetToPoint().GetName(), std::string("Backup"));
    QVERIFY(ui.boxes.empty());
}

void WizardSheetTest::PropertiesReopenOnTheLastPage()
{
    quillon::test::CWizardTestUi ui;
    CZemItem item;
    item.SetDefaults();
    item.GetFromPoint().SetName("Docs");
    item.GetFromPoint().SetPath("/tmp/docs/");
    CZemNode source("Docs", 4);
    // Starts at 0; the sheet writes back the page it was on, even when closed by reject.
    int index = 0;
    {
        CWizardSheet sheet(&item, &source, CWizardSheet::kModeProperties, nullptr, &index);
        quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); }, [&] {
            auto* tabs = sheet.findChild<QTabWidget*>();
            tabs->setCurrentIndex(1);
            tabs->setCurrentIndex(2);
            sheet.reject();
        });
    }
    QCOMPARE(index, 2);
    CWizardSheet again(&item, &source, CWizardSheet::kModeProperties, nullptr, &index);
    QVERIFY(again.Prepare());
    QCOMPARE(again.GetActiveIndex(), 2);
    // Page 2 of this source's properties sheet is Schedule.
    QCOMPARE(again.GetActivePage()->GetCaption(), QString("Schedule"));
}

void WizardSheetTest::RememberedIndexOutsideTheSheetOpensPageZero()
{
    CZemItem item;
    item.SetDefaults();
    CZemNode destination("Backup", 5);
    int index = 2; // left on a source's third page
    CWizardSheet sheet(&item, &destination, CWizardSheet::kModeProperties, nullptr, &index);
    QVERIFY(sheet.Prepare());
    sheet.show();
    // The remembered index lies past this sheet's pages, so it opens on page 0 and resets the
    // shared index to 0.
    QCOMPARE(sheet.GetActiveIndex(), 0);
    QCOMPARE(index, 0);
}

void WizardSheetTest::OkAppliesOnlyShownPages()
{
    // The compress page holds an item without a mode, which it would refuse; never shown, it is
    // never asked, and OK accepts the source page.
    quillon::test::CWizardTestUi ui;
    CZemItem item;
    item.SetDefaults();
    item.GetTransform().SetType(0);
    item.GetFromPoint().SetName("Docs");
    item.GetFromPoint().SetPath("/tmp/docs/");
    CZemNode source("Docs", 4);
    CWizardSheet sheet(&item, &source, CWizardSheet::kModeProperties);
    const int result = quillon::test::RunModal(sheet, [&] { return sheet.DoModal(); },
        [&] { FindControl<QPushButton>(&sheet, quillon::kIdOk)->click(); });
    QVERIFY(CWizardSheet::IsAccepted(result));
    // No message box means no page refused the OK.
    QVERIFY(ui.boxes.empty());
}

QUILLON_GUI_TEST(WizardSheetTest)
#include "WizardSheetTest.moc"
