#pragma once
// The property sheet and wizard of both programs: one dialog with two modes.
//   Properties: the pages under tabs (tab text = the page's caption), with OK and Cancel.
//   Wizard: the pages stacked, with Back, Next or Finish, and Cancel. Finish takes Next's place
//   whenever a page sets the Finish flag, as a Windows wizard showed it.
// A page is read when it is left (tab change, Back, Next) and stays when its read is refused. OK
// reads the current page, then applies the pages that were shown, in page order; the first that
// refuses comes to the front and the sheet stays open. The result is IDOK (1) when accepted by OK
// or by a page's Finish and IDCANCEL (2) when cancelled; a sheet without pages is never shown and
// answers IDCANCEL at once. The pages are not owned: they leave the sheet when it goes.

#include "ui/sheet/SheetPage.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <vector>

class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace quillon {

// Ids of the wizard buttons. Callers of a sheet accept IDOK or ID_WIZFINISH as its result.
constexpr int ID_WIZBACK = 12323;
constexpr int ID_WIZNEXT = 12324;
constexpr int ID_WIZFINISH = 12325;

class CSheetHost : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Properties, Wizard };

    CSheetHost(const QString& caption, QWidget* parent = nullptr, int startPage = 0,
        Mode mode = Mode::Properties);
    ~CSheetHost() override;

    // Before the sheet runs.
    void AddPage(CSheetPage* page);
    void SetMode(Mode mode) { m_mode = mode; }
    void SetStartPage(int index) { m_nStartPage = index; }
    // The place where the active page's index is kept across runs (not owned; may be null). The
    // sheet starts on the page it names; the wizard page base writes every activation into it.
    void SetActiveIndexPointer(int* index);
    int* GetActiveIndexPointer() const { return m_pActiveIndex; }

    // Runs the sheet modally: IDOK or IDCANCEL.
    int DoModal();
    // Builds the window and activates the start page (a start page not below the page count
    // opens page 0), without showing it; FALSE for a sheet without pages. DoModal does this first.
    bool Prepare();

    bool IsWizard() const { return m_mode == Mode::Wizard; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    // -1 for a page that is not in the sheet.
    int GetPageIndex(const CSheetPage* page) const;
    CSheetPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_nActive; }
    CSheetPage* GetActivePage() const { return GetPage(m_nActive); }
    // Leaves the active page (reading it) and activates the other; FALSE when the read is refused
    // or the index is out of range.
    bool SetActivePage(int index);

    void SetWizardButtons(int flags);
    int GetWizardButtons() const { return m_nWizardButtons; }
    // Ends the modal run with the result.
    void EndDialog(int result);
    bool IsEnded() const { return m_bEnded; }

public slots:
    void reject() override;

private:
    void Build();
    void Activate(int index);
    bool LeaveActive();
    void ShowActive();
    void OnTabChanged(int tab);
    void OnOk();
    void OnBack();
    void OnNext();
    void OnFinish();
    int TargetIndex(int answer, int step) const;
    QPushButton* MakeButton(int id, const QString& text);

    Mode m_mode;
    int m_nStartPage;
    int* m_pActiveIndex = nullptr;
    std::vector<QPointer<CSheetPage>> m_pages;
    std::vector<bool> m_initialized;
    int m_nActive = -1;
    int m_nWizardButtons = 0;
    bool m_bBuilt = false;
    bool m_bEnded = false;
    bool m_bSwitching = false;
    QTabWidget* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPushButton* m_pBack = nullptr;
    QPushButton* m_pNext = nullptr;
    QPushButton* m_pFinish = nullptr;
};

} // namespace quillon
