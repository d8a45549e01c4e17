#pragma once
// The one sheet that adds nodes, shows the properties of a node or of a transfer profile, and runs
// the setup wizard that builds a whole solution path. It edits one transfer item that the caller
// builds beforehand; every page works on that item directly, and the caller decides from the
// result whether the item goes back into the tree.
//
// How a caller runs it:
//
//     CZemItem item(*node);                      // the item from the node (or the root)
//     CWizardSheet sheet(&item, node, CWizardSheet::kModeProperties, parent, &s_nodePageIndex);
//     // the schedule row is the caller's to fill before the run: sheet.GetScheduleRow()
//     if (CWizardSheet::IsAccepted(sheet.DoModal())) {
//         node->UpdateFromItem(item);            // or AddItem for kModeAdd and kModeWizard
//         StoreSchedule(node, sheet.GetScheduleRow());
//     }
//
// Modes: kModeAdd (what is added below the node, a wizard opening on page 0), kModeProperties (the
// node itself, tabs), kModeListProperties (a profile of the Transactions list, on its job node,
// tabs), kModeWizard (the whole path from the solution root, a wizard, no index). The node's kind
// and the mode choose the pages; a sheet without pages shows nothing and answers IDCANCEL. The
// index pointer, when given, names the page to open (one outside the sheet opens page 0) and
// receives every page that becomes active, so a sheet reopens where it was left: keep one int per
// kind of caller for the life of the program.
//
// The result is IDOK (1) when accepted, by OK or by Finish (ID_WIZFINISH, 12325, counts as
// accepted as well); anything else leaves the tree as it was, and the item is then to be thrown
// away (its fields may hold half-edited values).

#include "app/wizard/PageCompress.h"
#include "app/wizard/PageDestination.h"
#include "app/wizard/PageProjectName.h"
#include "app/wizard/PageRootName.h"
#include "app/wizard/PageSource.h"
#include "app/wizard/PageTransaction.h"
#include "ui/schedule/PageSchedule.h"
#include "ui/sheet/SheetHost.h"

class CZemItem;
class CZemNode;

class CWizardSheet : public quillon::CSheetHost {
    Q_OBJECT
public:
    enum WizardMode : int {
        kModeAdd = 0,
        kModeProperties = 1,
        kModeListProperties = 2,
        kModeWizard = 3,
    };

    // item and node are not owned and must outlive the sheet; activePage may be null.
    CWizardSheet(CZemItem* item, CZemNode* node, int mode, QWidget* parent = nullptr,
        int* activePage = nullptr);
    ~CWizardSheet() override;

    // TRUE for IDOK and ID_WIZFINISH.
    static bool IsAccepted(int result);
    // The template ids of the pages the sheet shows for a mode and a node kind, in order.
    static std::vector<int> PageTemplatesFor(int mode, int kind);

    // The schedule page's row: filled by the caller before the run, taken after an accepted one.
    CDBScheduleObj& GetScheduleRow() { return m_pageSchedule.m_schedule; }
    CZemItem* GetItem() const { return m_pItem; }
    int GetMode() const { return m_nMode; }

    CPageRootName& GetRootNamePage() { return m_pageRootName; }
    CPageProjectName& GetProjectNamePage() { return m_pageProjectName; }
    CPageSource& GetSourcePage() { return m_pageSource; }
    CPageDestination& GetDestinationPage() { return m_pageDestination; }
    CPageTransaction& GetTransactionPage() { return m_pageTransaction; }
    CPageCompress& GetCompressPage() { return m_pageCompress; }
    CPageSchedule<CPageWizard>& GetSchedulePage() { return m_pageSchedule; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CZemItem* m_pItem;
    int m_nMode;
    // Always constructed, in this order; only those of the mode and kind are added.
    CPageRootName m_pageRootName;
    CPageProjectName m_pageProjectName;
    CPageSource m_pageSource;
    CPageDestination m_pageDestination;
    CPageTransaction m_pageTransaction;
    CPageCompress m_pageCompress;
    CPageSchedule<CPageWizard> m_pageSchedule;
    bool m_bCentred = false;
};
