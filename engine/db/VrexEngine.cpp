#include "engine/db/VrexEngine.h"

#include "model/app/AppSettings.h"
#include "model/bus/MsgBox.h"
#include "platform/system/Clock.h"
#include "platform/desktop/UiService.h"

#include <atomic>
#include <vector>

namespace {

const char kListenerName[] = "CVrexEngine";
const char kOpenFailure[] =
    "Application cannot start due the following reason:\nUnable to open database";
const char kCannotLoadJob[] = "Cannot load xml file for process order";
const char kNewSolution[] = "My Solution";

std::atomic<CVrexEngine*> g_appEngine{nullptr};

} // namespace

CVrexEngine::CVrexEngine() : CDBEngine(&m_ownDatabase)
{
    g_appEngine.store(this);
}

CVrexEngine::CVrexEngine(CSQLiteDatabase* database) : CDBEngine(database) {}

CVrexEngine::~CVrexEngine()
{
    // The bus and the process-wide pointer must not keep an engine that is gone.
    CMsgBox::Instance().Remove(this);
    CVrexEngine* self = this;
    g_appEngine.compare_exchange_strong(self, nullptr);
    m_pSelectedNode = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    m_pJobTree.reset();
}

CVrexEngine* CVrexEngine::GetAppEngine()
{
    return g_appEngine.load();
}

bool CVrexEngine::Open()
{
    if (!m_pDatabase || !m_pDatabase->Open(CAppSettings::GetDatabaseFile())) {
        SetError(kOpenFailure);
        return false;
    }
    CMsgBox::Instance().RegisterListener(kListenerName, this);
    return true;
}

void CVrexEngine::Close()
{
    CMsgBox::Instance().Remove(this);
    if (m_pDatabase)
        m_pDatabase->Close();
}

void CVrexEngine::DeleteNodeSchedules(const std::string& projectFile, CZemNode* node)
{
    m_strProjectFile = projectFile;
    if (!node || !m_pDatabase || !m_pDatabase->IsOpen())
        return;
    std::vector<std::string> guids;
    node->ForEach(
        [&guids](CObjNode* each, void*) {
            if (each->GetType() == CObjNode::kSource)
                guids.push_back(each->GetGuid());
        },
        nullptr);
    // A source without a schedule simply has none to delete; the others still go.
    for (const std::string& guid : guids)
        DeleteScheduleByGuid(guid);
}

std::string CVrexEngine::GetDetailsText()
{
    std::string text;
    if (m_curSchedule)
        text += m_curSchedule->GetDescription();
    text += m_curLaunchOrder.GetDescription();
    text += m_transOrders.GetText();
    return text;
}

void CVrexEngine::SetCurSchedule(const CDBScheduleObj* schedule)
{
    CDBEngine::SetCurSchedule(schedule);
    if (m_curSchedule) {
        LoadJobFile(m_curSchedule->m_strTargetFile);
        SelectNode(m_pJobTree.get());
        return;
    }
    // The selection goes before the tree it points into.
    SelectNode(nullptr);
    m_pJobTree.reset();
}

bool CVrexEngine::LoadJobFile(const std::string& path)
{
    const quillon::CWaitCursor wait;
    SelectNode(nullptr);
    m_strSelectedGuid.clear();
    m_pJobTree.reset();

    CZemNode holder;
    std::unique_ptr<CObjNode> root(holder.LoadTreeFromFile(path));
    if (auto* top = dynamic_cast<CZemNode*>(root.get())) {
        root.release();
        m_pJobTree.reset(top);
        m_pJobTree->SetType(CObjNode::kSolution);
    } else {
        m_pJobTree = std::make_unique<CZemNode>(kNewSolution, CObjNode::kSolution);
        m_pJobTree->RegenerateGuids(true);
    }
    return true;
}

bool CVrexEngine::LoadJobNode(const std::string& path, const std::string& guid)
{
    LoadJobFile(path);
    m_strSelectedGuid = guid;
    m_pSelectedNode = FindTreeNodeByGuid(m_pJobTree.get(), guid);
    CollectItems();
    return m_pSelectedNode != nullptr;
}

void CVrexEngine::SelectNode(CZemNode* node)
{
    if (m_pSelectedNode)
        m_pSelectedNode->SetState(m_pSelectedNode->GetState() & ~CObjNode::kStateMarked);
    m_pSelectedNode = node;
    if (node) {
        node->SetState(node->GetState() | CObjNode::kStateMarked);
        m_strSelectedGuid = node->GetGuid();
    }
    CollectItems();
    if (node)
        m_strDescription = m_operations.GetDescription();
}

void CVrexEngine::CollectItems()
{
    ClearItems();
    if (!m_pSelectedNode)
        return;
    CollectCompleteItems(*m_pSelectedNode, m_items, false);
    m_pSelectedNode->CollectItems(m_operations, CAppSettings::GetZipFolder());
}

void CVrexEngine::ClearItems()
{
    m_items.DeleteAll();
    m_operations.DeleteAll();
}

bool CVrexEngine::RunNow(const CDBScheduleObj* schedule)
{
    if (!schedule)
        return false;
    if (IsEnding())
        return false;
    const time_t now = quillon::Now();
    CDBScheduleObj startsNow(*schedule);
    startsNow.m_tStartDateTime = now;

    CDBLaunchOrder launchOrder;
    launchOrder.m_nID_Schedule = schedule->m_nID;
    launchOrder.m_tDateScheduled = now;
    launchOrder.m_tDatePerformed = 0;
    launchOrder.SetStatus(CDBLaunchOrder::StatusPending);
    launchOrder.m_strNote = kManualStartNote;
    // The launch order is written and taken under one write lock, in one commit instead of two
    // before the run: the other program never finds it waiting. Whatever keeps the run from
    // taking it leaves it written, pending (or failed, when its job file cannot be read), as a
    // launch order taken on its own is left.
    bool taken = false;
    const bool written = Guarded([&] {
        return InWriteLock([&] {
            CDBLaunchOrderSet launchOrders(m_pDatabase);
            if (!launchOrders.Insert(launchOrder))
                return FailWith(launchOrders);
            // Read back for its ID: the row this set inserted, not the other program's newest.
            if (!launchOrders.LoadLatest(startsNow, launchOrder))
                return FailWith(launchOrders);
            taken = Guarded([&] { return TakeLaunchOrder(startsNow, launchOrder); });
            return true;
        });
    });
    if (!written || !taken) {
        ReleaseClaim();
        return false;
    }
    return RunClaimedLaunchOrder(launchOrder);
}

bool CVrexEngine::TakeLaunchOrder(const CDBScheduleObj& schedule, CDBLaunchOrder& launchOrder)
{
    if (!LoadJobNode(schedule.m_strTargetFile, schedule.m_strTargetGUID)) {
        launchOrder.SetStatus(CDBLaunchOrder::StatusFail, kCannotLoadJob);
        FinishPendingLaunchOrder(launchOrder);
        SetError(kCannotLoadJob);
        return false;
    }
    // The launch order is taken and its transfer orders are written and read back under one
    // write lock: the other program finds it taken, and any failure rolls all of it back,
    // leaving the launch order pending for the next check. Only this run's rows are read
    // back: those of a run cut off before are finished already. The check's plans waiting
    // for a commit land with the claim.
    return InWriteLock([&] {
        return ClaimLaunchOrder(launchOrder) &&
               CreateTransOrders(launchOrder, m_operations, m_transOrders) &&
               (m_transOrders.Load("ID_LaunchOrder = " + std::to_string(launchOrder.m_nID) +
                    " AND Status = " + std::to_string(CDBTransOrderObj::StatusPending)) ||
                   FailWith(m_transOrders));
    }) && CommitPlans();
}

bool CVrexEngine::RunLaunchOrder(const CDBScheduleObj& scheduleRow,
    const CDBLaunchOrder& launchRow)
{
    const CDBScheduleObj schedule(scheduleRow);
    CDBLaunchOrder launchOrder(launchRow);
    const bool taken = Guarded([&] { return TakeLaunchOrder(schedule, launchOrder); });
    if (!taken) {
        ReleaseClaim();
        return false;
    }
    return RunClaimedLaunchOrder(launchOrder);
}
