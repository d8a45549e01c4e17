#include "app/wizard/WizardSheet.h"

#include "engine/job/ZemItem.h"
#include "engine/job/ZemNode.h"
#include "platform/desktop/UiService.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

#include <array>

namespace {

enum : int {
    RN = CPageRootName::kTemplate.id,
    PN = CPageProjectName::kTemplate.id,
    T = CPageTransaction::kTemplate.id,
    S = CPageSource::kTemplate.id,
    C = CPageCompress::kTemplate.id,
    Sch = CPageSchedule<CPageWizard>::kTemplate.id,
    D = CPageDestination::kTemplate.id,
};

// The pages by mode (0 add, 1 properties, 2 list properties, 3 wizard) and node kind (1 solution
// to 5 destination). In add mode the pages describe what is added below the node; in properties
// mode the node itself, a source also with its transform and schedule.
const std::vector<int>& PageTable(int mode, int kind)
{
    static const std::vector<int> kNone;
    static const std::array<std::array<std::vector<int>, 5>, 4> kTable = {{
        {{{PN, T, S, C, Sch, D}, {T, S, C, Sch, D}, {S, C, Sch, D}, {D}, {}}},
        {{{RN}, {PN}, {T}, {S, C, Sch}, {D}}},
        {{{PN, T, S, C, D}, {T, S, C, D}, {S, C, D}, {D}, {}}},
        {{{RN, PN, T, S, C, Sch, D}, {PN, T, S, C, Sch, D}, {T, S, C, Sch, D}, {S, C, Sch, D}, {D}}},
    }};
    if (mode < 0 || mode > 3 || kind < 1 || kind > 5)
        return kNone;
    return kTable[static_cast<size_t>(mode)][static_cast<size_t>(kind - 1)];
}

} // namespace

CWizardSheet::CWizardSheet(CZemItem* item, CZemNode* node, int mode, QWidget* parent,
    int* activePage)
    : CSheetHost("Properties", parent, 0,
          mode == kModeAdd || mode == kModeWizard ? Mode::Wizard : Mode::Properties),
      m_pItem(item), m_nMode(mode), m_pageRootName(item, node), m_pageProjectName(item, node),
      m_pageSource(item), m_pageDestination(item), m_pageTransaction(item, node),
      m_pageCompress(item), m_pageSchedule(item)
{
    setObjectName("CWizardSheet");
    if (activePage)
        SetActiveIndexPointer(activePage);
    quillon::CSheetPage* const pages[] = {&m_pageRootName, &m_pageProjectName, &m_pageSource,
        &m_pageDestination, &m_pageTransaction, &m_pageCompress, &m_pageSchedule};
    for (int id : PageTemplatesFor(mode, node ? node->GetType() : 0))
        for (quillon::CSheetPage* page : pages)
            if (page->GetTemplateId() == id)
                AddPage(page);
}

CWizardSheet::~CWizardSheet()
{
    // The pages are members and go before the host: their tabs must not activate another page
    // (and move the caller's index) as they leave.
    if (auto* tabs = findChild<QTabWidget*>())
        tabs->blockSignals(true);
}

bool CWizardSheet::IsAccepted(int result)
{
    return result == quillon::kIdOk || result == quillon::ID_WIZFINISH;
}

std::vector<int> CWizardSheet::PageTemplatesFor(int mode, int kind)
{
    return PageTable(mode, kind);
}

void CWizardSheet::showEvent(QShowEvent* event)
{
    CSheetHost::showEvent(event);
    if (m_bCentred || event->spontaneous())
        return;
    m_bCentred = true;
    // Centred over the owner, or on the screen without one.
    QRect area;
    if (parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}
