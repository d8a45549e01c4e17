#include "engine/db/VrexEngine.h"

#include "model/app/AppSettings.h"
#include "model/bus/MsgBox.h"

#include <atomic>
#include <vector>

namespace {

const char kListenerName[] = "CVrexEngine";
const char kOpenFailure[] =
    "Application cannot start due the following reason:\nUnable to open database";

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
