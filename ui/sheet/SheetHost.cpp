/*
 * A modal dialog that shows pages owned elsewhere, either as tabs with OK and Cancel or, in wizard
 * mode, as a stack with Back, Next, Finish and Cancel. Pages may be added before or after Build,
 * which creates the widgets once, on the first Prepare; DoModal then runs exec. A page gets
 * OnInitDialog once, on its first activation, and OnSetActive on every activation; leaving it asks
 * OnKillActive, and a refusal shows it again. m_bSwitching keeps OnTabChanged from treating tab
 * moves made by the code as the user's. Pages are held as QPointers, so a page deleted by its
 * owner reads as null.
 */
#include "ui/sheet/SheetHost.h"

#include "platform/desktop/UiService.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/Fonts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

namespace quillon {

CSheetHost::CSheetHost(const QString& caption, QWidget* parent, int startPage, Mode mode)
    : QDialog(parent), m_mode(mode), m_nStartPage(startPage)
{
    setObjectName("CSheetHost");
    setWindowTitle(caption);
}

CSheetHost::~CSheetHost()
{
    // The pages belong to their owner: they leave before the dialog deletes its children. Taking
    // them out moves the tabs, which must not read (or ask about) a page on the way.
    m_bSwitching = true;
    if (m_pTabs)
        disconnect(m_pTabs, nullptr, this, nullptr);
    for (const QPointer<CSheetPage>& page : m_pages) {
        if (!page)
            continue;
        // The page must not reach this sheet after it is freed.
        page->m_pSheet = nullptr;
        page->hide();
        // Without a parent the page is not among the children the dialog deletes.
        page->setParent(nullptr);
    }
}

// Null and duplicate pages are ignored. m_initialized keeps one flag per entry of m_pages, in the
// same order. Before Build the page waits for Build to add it; after Build it joins the widget at
// once.
void CSheetHost::AddPage(CSheetPage* page)
{
    if (!page || GetPageIndex(page) >= 0)
        return;
    page->m_pSheet = this;
    m_pages.emplace_back(page);
    m_initialized.push_back(false);
    if (m_bBuilt) {
        if (m_pTabs)
            m_pTabs->addTab(page, page->GetCaption());
        else
            m_pStack->addWidget(page);
    }
}

// The pointed-to value becomes the start page; CPageWizard writes the active index back through
// the same pointer.
void CSheetHost::SetActiveIndexPointer(int* index)
{
    m_pActiveIndex = index;
    if (index)
        m_nStartPage = *index;
}

int CSheetHost::GetPageIndex(const CSheetPage* page) const
{
    // A null page never matches, not even an entry whose page is gone.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (page && m_pages[i] == page)
            return static_cast<int>(i);
    return -1;
}

CSheetPage* CSheetHost::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

QPushButton* CSheetHost::MakeButton(int id, const QString& text)
{
    auto* button = new QPushButton(text, this);
    SetControlId(button, id);
    // Buttons of 50 x 14 dialog units, as the sheets had.
    const CDialogTemplate units(nullptr, font());
    button->setMinimumSize(units.Size(50, 14));
    return button;
}

void CSheetHost::Build()
{
    // Only the first call builds; the mode is fixed then by IsWizard.
    if (m_bBuilt)
        return;
    m_bBuilt = true;
    setFont(DialogTemplateFont());
    const CDialogTemplate units(nullptr, font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(7), units.Y(7), units.X(7), units.Y(7));
    layout->setSpacing(units.Y(7));
    // A sheet takes the size of its largest page and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(units.X(4));
    buttons->addStretch(1);
    if (IsWizard()) {
        m_pStack = new QStackedWidget(this);
        for (const QPointer<CSheetPage>& page : m_pages)
            m_pStack->addWidget(page);
        layout->addWidget(m_pStack);
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->addWidget(line);
        m_pBack = MakeButton(ID_WIZBACK, tr("< &Back"));
        m_pNext = MakeButton(ID_WIZNEXT, tr("&Next >"));
        m_pFinish = MakeButton(ID_WIZFINISH, tr("Finish"));
        // Back and Next sit together, as in a Windows wizard.
        buttons->setSpacing(0);
        buttons->addWidget(m_pBack);
        buttons->addWidget(m_pNext);
        buttons->addWidget(m_pFinish);
        buttons->addSpacing(units.X(7));
        connect(m_pBack, &QPushButton::clicked, this, &CSheetHost::OnBack);
        connect(m_pNext, &QPushButton::clicked, this, &CSheetHost::OnNext);
        connect(m_pFinish, &QPushButton::clicked, this, &CSheetHost::OnFinish);
        // Applies the flags set before the buttons existed.
        SetWizardButtons(m_nWizardButtons);
    } else {
        m_pTabs = new QTabWidget(this);
        for (const QPointer<CSheetPage>& page : m_pages)
            m_pTabs->addTab(page, page->GetCaption());
        layout->addWidget(m_pTabs);
        connect(m_pTabs, &QTabWidget::currentChanged, this, &CSheetHost::OnTabChanged);
        QPushButton* ok = MakeButton(kIdOk, tr("OK"));
        ok->setDefault(true);
        buttons->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &CSheetHost::OnOk);
    }
    QPushButton* cancel = MakeButton(kIdCancel, tr("Cancel"));
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &CSheetHost::reject);
    layout->addLayout(buttons);
}

bool CSheetHost::Prepare()
{
    if (m_pages.empty())
        return false;
    Build();
    m_bEnded = false;
    // Example: a start page of 3 with two pages falls back to page 0.
    const int start = (m_nStartPage >= 0 && m_nStartPage < GetPageCount()) ? m_nStartPage : 0;
    // A start page already active, as after an earlier run, is not activated again.
    if (m_nActive != start)
        Activate(start);
    return true;
}

int CSheetHost::DoModal()
{
    // Without pages nothing is shown and the result is kIdCancel.
    if (!Prepare())
        return kIdCancel;
    return exec();
}

void CSheetHost::ShowActive()
{
    CSheetPage* page = GetActivePage();
    if (!page)
        return;
    // Makes the currentChanged that setCurrentWidget emits reach OnTabChanged as a code move, not
    // as a user's choice.
    m_bSwitching = true;
    if (m_pTabs)
        m_pTabs->setCurrentWidget(page);
    else if (m_pStack)
        m_pStack->setCurrentWidget(page);
    m_bSwitching = false;
}

// Asks no page to let go; callers that switch pages call LeaveActive first. Order: OnInitDialog
// the first time, then show, then OnSetActive.
void CSheetHost::Activate(int index)
{
    CSheetPage* page = GetPage(index);
    if (!page)
        return;
    m_nActive = index;
    if (!m_initialized[static_cast<size_t>(index)]) {
        m_initialized[static_cast<size_t>(index)] = true;
        page->OnInitDialog();
    }
    ShowActive();
    page->OnSetActive();
}

bool CSheetHost::LeaveActive()
{
    CSheetPage* page = GetActivePage();
    // With no active page there is nothing to refuse.
    return !page || page->OnKillActive();
}

bool CSheetHost::SetActivePage(int index)
{
    if (!GetPage(index))
        return false;
    // The active page counts as reached without any page being called.
    if (index == m_nActive)
        return true;
    if (!LeaveActive()) {
        ShowActive();
        return false;
    }
    Activate(index);
    return true;
}

void CSheetHost::OnTabChanged(int tab)
{
    if (m_bSwitching)
        return;
    // Tabs and pages part when a page goes before its sheet; the widget says which page it is.
    const int index = GetPageIndex(qobject_cast<CSheetPage*>(m_pTabs->widget(tab)));
    if (index < 0 || index == m_nActive)
        return;
    // The tab has already changed; a refused read turns it back.
    if (!LeaveActive()) {
        ShowActive();
        return;
    }
    Activate(index);
}

void CSheetHost::OnOk()
{
    if (!LeaveActive())
        return;
    // Only pages that were ever shown get OnApply; the first that refuses is brought to the front
    // and the dialog stays open.
    for (int i = 0; i < GetPageCount(); ++i) {
        CSheetPage* page = GetPage(i);
        if (!page || !m_initialized[static_cast<size_t>(i)])
            continue;
        if (!page->OnApply()) {
            if (i != m_nActive)
                Activate(i);
            return;
        }
    }
    EndDialog(kIdOk);
}

// An answer of 0 means the neighbour in the step's direction; any other answer is a template id.
// Example: on page 1, Next with 0 gives 2; an answer of 110 gives the index of the page with
// template 110, or -1 without one. An index outside the pages makes SetActivePage refuse.
int CSheetHost::TargetIndex(int answer, int step) const
{
    if (answer == 0)
        return m_nActive + step;
    for (int i = 0; i < GetPageCount(); ++i)
        if (GetPage(i) && GetPage(i)->GetTemplateId() == answer)
            return i;
    return -1;
}

void CSheetHost::OnBack()
{
    CSheetPage* page = GetActivePage();
    // A click is ignored when its flag is off.
    if (!page || !(m_nWizardButtons & PSWIZB_BACK))
        return;
    const int answer = page->OnWizardBack();
    // -1 keeps the page.
    if (answer != -1)
        SetActivePage(TargetIndex(answer, -1));
}

void CSheetHost::OnNext()
{
    CSheetPage* page = GetActivePage();
    if (!page || !(m_nWizardButtons & PSWIZB_NEXT))
        return;
    const int answer = page->OnWizardNext();
    if (answer != -1)
        SetActivePage(TargetIndex(answer, 1));
}

void CSheetHost::OnFinish()
{
    CSheetPage* page = GetActivePage();
    if (!page || !(m_nWizardButtons & PSWIZB_FINISH))
        return;
    // The page may have ended the sheet already; m_bEnded keeps done from running twice.
    if (page->OnWizardFinish() && !m_bEnded)
        EndDialog(kIdOk);
}

void CSheetHost::SetWizardButtons(int flags)
{
    m_nWizardButtons = flags;
    if (!m_pNext)
        return;
    // Finish takes Next's place: one of the two is visible at a time.
    const bool finish = (flags & PSWIZB_FINISH) != 0;
    m_pBack->setEnabled((flags & PSWIZB_BACK) != 0);
    m_pNext->setVisible(!finish);
    m_pNext->setEnabled(!finish && (flags & PSWIZB_NEXT) != 0);
    m_pFinish->setVisible(finish);
    m_pFinish->setEnabled(finish);
    // Enter presses the button in Next's place.
    m_pNext->setDefault(!finish);
    m_pFinish->setDefault(finish);
}

void CSheetHost::EndDialog(int result)
{
    // Lets OnFinish see that the sheet has already ended.
    m_bEnded = true;
    done(result);
}

void CSheetHost::reject()
{
    // Cancel and Escape both end through EndDialog, so m_bEnded is set either way.
    EndDialog(kIdCancel);
}

} // namespace quillon
