// The document's editing, run and schedule commands: the sheets that add and edit nodes, deleting
// and duplicating, running the operations at once, and putting a Source on the schedule with the
// job file the scheduler runs.

#include "app/doc/AppCommands.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/DocSeams.h"
#include "app/doc/ZemDoc.h"
#include "engine/sources/Mover.h"
#include "engine/run/RunState.h"
#include "engine/run/TransferReporting.h"
#include "model/app/AppSettings.h"
#include "model/app/CheckInstance.h"
#include "model/app/SystemUtils.h"
#include "model/core/TextUtils.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/UiService.h"
#include "ui/app/DisplayPacer.h"
#include "ui/commands/CommandIds.h"

#include <filesystem>
#include <system_error>

namespace {

// The name the scheduler guards itself with; while Parvelle holds it, Korvath does not start.
const char* const kSchedulerGuard = "Korvath";
const char* const kDeletePrompt = "Are you sure you want to delete";
constexpr int kModeAdd = 0;
constexpr int kModeNodeProperties = 1;
constexpr int kModeItemProperties = 2;
constexpr int kModeWizard = 3;
constexpr int kWizardFinish = 12325;

bool IsAccepted(int result)
{
    return result == quillon::kIdOk || result == kWizardFinish;
}

bool IsReachable(const CObjNode* from, const CObjNode* wanted)
{
    if (!from)
        return false;
    if (from == wanted)
        return true;
    for (const CObjNode* child : from->GetChildren())
        if (IsReachable(child, wanted))
            return true;
    return false;
}

// Writes the scheduler's job file: a "TASK" node holding a copy of the Source's subtree.
bool WriteJobFile(const CZemNode& source, const std::string& path)
{
    CZemNode task("TASK", CObjNode::kJob);
    AttachChildNode(&task, static_cast<CZemNode*>(source.CloneTree()));
    return task.SaveToFile(path);
}

} // namespace

int& CZemDoc::NodePageIndex()
{
    static int index = 0;
    return index;
}

int& CZemDoc::ItemPageIndex()
{
    static int index = 0;
    return index;
}

void CZemDoc::AddEditCommands()
{
    auto selectedKind = [this] { return m_pSelected ? m_pSelected->GetType() : -1; };
    auto deletable = [this](quillon::CCommandState& state) {
        state.Enable(m_pSelected && m_pSelected != m_pRoot.get());
    };
    AddCommand(ID_ADD_NODE, [this] { AddNode(nullptr); });
    AddCommandUpdate(ID_ADD_NODE, [selectedKind](quillon::CCommandState& state) {
        state.Enable(selectedKind() >= 0 && selectedKind() != CObjNode::kDestination &&
            ZemDocSeams().wizardSheet != nullptr);
    });
    AddCommand(quillon::ID_EDIT_CLEAR, [this] { DeleteNode(m_pSelected); });
    AddCommandUpdate(quillon::ID_EDIT_CLEAR, deletable);
    AddCommand(ID_PROPERTIES, [this] { EditNodeProperties(m_pSelected, nullptr); });
    AddCommandUpdate(ID_PROPERTIES, [this](quillon::CCommandState& state) {
        state.Enable(m_pSelected && ZemDocSeams().wizardSheet != nullptr);
    });
    AddCommand(ID_DUPLICATE, [this] { DuplicateNode(m_pSelected); });
    AddCommandUpdate(ID_DUPLICATE, deletable);
    AddCommand(ID_RUN, [this] { RunItems(); });
    AddCommandUpdate(ID_RUN, [this](quillon::CCommandState& state) {
        state.Enable(!IsBusy() && !m_items.IsEmpty());
    });
    AddCommand(ID_ADD_TO_SCHEDULE, [this] { ScheduleNode(m_pSelected, nullptr); });
    AddCommandUpdate(ID_ADD_TO_SCHEDULE, [selectedKind](quillon::CCommandState& state) {
        state.Enable(selectedKind() == CObjNode::kSource && ZemDocSeams().scheduleSheet != nullptr);
    });
}

void CZemDoc::AddNode(QWidget* parent)
{
    CZemNode* selected = m_pSelected;
    if (!selected || !ZemDocSeams().wizardSheet)
        return;
    CZemItem item(*selected);
    CDBScheduleObj row = item.GetSchedule();
    int page = 0;
    if (!IsAccepted(ZemDocSeams().wizardSheet(item, selected, kModeAdd, parent, &page, row)))
        return;
    CZemNode* added = selected->AddItem(item);
    if (!added)
        return;
    // After a failed save the document stays modified, so the new nodes are asked about at exit.
    if (SaveSolution())
        ClearModifiedState();
    StoreNodeSchedule(added, row);
    NotifyNodeChanged(added);
    NotifyAll(nullptr, kChangeSchedules);
}

void CZemDoc::EditNodeProperties(CZemNode* node, QWidget* parent)
{
    if (!node || !ZemDocSeams().wizardSheet)
        return;
    CZemItem item(*node);
    CDBScheduleObj row = item.GetSchedule();
    FillNodeSchedule(row, node);
    if (!IsAccepted(ZemDocSeams().wizardSheet(item, node, kModeNodeProperties, parent,
            &NodePageIndex(), row)))
        return;
    node->UpdateFromItem(item);
    StoreNodeSchedule(node, row);
    SetModifiedFlag(true);
    NotifyAll(node, kChangeNode);
}

void CZemDoc::EditItemProperties(CZemItem* item, QWidget* parent)
{
    if (!m_pRoot || !item || !ZemDocSeams().wizardSheet)
        return;
    CZemItem copy(*item);
    CZemNode* node = m_pRoot->FindItemNode(copy);
    CZemNode* task = nullptr;
    if (node && node->GetType() == CObjNode::kJob)
        task = node;
    else if (node && node->GetParent())
        task = dynamic_cast<CZemNode*>(node->GetParent()->FindAncestorOfType(CObjNode::kJob));
    if (!task)
        return;
    CDBScheduleObj row = copy.GetSchedule();
    if (IsAccepted(ZemDocSeams().wizardSheet(copy, task, kModeItemProperties, parent,
            &ItemPageIndex(), row)))
        ApplyItem(&copy);
}

void CZemDoc::RunWizard()
{
    if (!m_pRoot || !ZemDocSeams().wizardSheet)
        return;
    CZemItem item(*m_pRoot);
    CDBScheduleObj row = item.GetSchedule();
    if (!IsAccepted(
            ZemDocSeams().wizardSheet(item, m_pRoot.get(), kModeWizard, nullptr, nullptr, row)))
        return;
    CZemNode* added = m_pRoot->AddItem(item);
    if (!added)
        return;
    added->UpdateFromItem(item);
    StoreNodeSchedule(added, row);
    NotifyNodeChanged(m_pRoot.get());
}

void CZemDoc::RemoveSubtree(CZemNode* node)
{
    if (node == m_pRoot.get()) {
        // The whole tree goes: the pages empty themselves (code 4), and the tree is the
        // document's to free.
        DeleteContents();
        return;
    }
    NotifyAll(node, kChangeNodeRemoved);
    // The solution tree page destroys the subtree on code 1; when no page did, the document does.
    // Found by comparing addresses only: the node is read again only while it is still there.
    if (IsReachable(m_pRoot.get(), node))
        node->DeleteTree();
}

bool CZemDoc::DeleteNode(CZemNode* node)
{
    if (!node)
        return false;
    const std::string question =
        std::string(kDeletePrompt) + " '" + quillon::EscapeControls(node->GetName()) + "' ?";
    if (ConfirmBox(question, "Delete") != quillon::kIdYes)
        return false;
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    DropSchedules(node);
    RemoveSubtree(node);
    SetModifiedFlag(true);
    return true;
}

bool CZemDoc::DeleteItem(CZemItem* item)
{
    if (!item)
        return false;
    // The item lives in the list that the removal empties.
    const std::string id = item->GetId();
    const std::string name = item->GetFromPoint().GetName() + "/" + item->GetToPoint().GetName();
    if (ConfirmBox(std::string(kDeletePrompt) + " '" + quillon::EscapeControls(name) + "' ?", "Delete") !=
        quillon::kIdYes)
        return false;
    if (!m_pRoot)
        return true;
    CZemNode* source = FindTreeNodeByGuid(m_pRoot.get(), id);
    if (source && source->GetType() != CObjNode::kSource) {
        auto* parent = dynamic_cast<CZemNode*>(source->GetParent());
        source = parent ? parent->GetSourceNode() : nullptr;
    }
    if (!source)
        return true;
    // A Source deleted here must not go on running from the scheduler.
    DropSchedules(source);
    RemoveSubtree(source);
    SetModifiedFlag(true);
    RebuildItems();
    return true;
}

bool CZemDoc::DuplicateNode(CZemNode* node)
{
    auto* parent = node ? dynamic_cast<CZemNode*>(node->GetParent()) : nullptr;
    if (!parent)
        return false;
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    CZemNode* clone = MakeCopy(node);
    if (!clone)
        return false;
    clone->SetName(node->GetName() + "(Copy)");
    AttachChildNode(parent, clone);
    NotifyNodeChanged(clone);
    return true;
}

void CZemDoc::RunItems()
{
    CCheckInstance guard(kSchedulerGuard);
    if (ConfirmBox("Are you sure you want to run the transaction?", "Run confirmation") !=
        quillon::kIdYes)
        return;
    // Until the command returns, its boxes included, the document stays busy: a window that is
    // to close at the end of the run closes only then, not under the boxes.
    struct CommandScope {
        CZemDoc& doc;
        explicit CommandScope(CZemDoc& document) : doc(document) { doc.m_bRunCommand = true; }
        ~CommandScope()
        {
            doc.m_bRunCommand = false;
            if (doc.m_runEnded)
                doc.m_runEnded();
        }
        CommandScope(const CommandScope&) = delete;
        CommandScope& operator=(const CommandScope&) = delete;
    } const command(*this);
    SetRunText(std::string());
    bool failed = false;
    {
        // Thousands of files a second would otherwise each repaint the window; the end of the
        // run shows all it reported before the box below.
        quillon::CDisplayPacer::CRun paced;
        CMover runner(m_operations);
        try {
            runner.RunItems();
        } catch (const std::exception& error) {
            // A file that failed in the middle leaves the run; it counts as the run's error.
            failed = true;
            AppendRunText(quillon::EscapeControls(error.what()) + "\r\n");
        }
    }
    if (failed || RunState::ErrorCount != 0) {
        // A run that the program's end cut off says so, as its log line does.
        const std::string what =
            RunEndedByProgram() ? std::string(kRunInterrupted) : std::string("Found error while backing up files");
        ErrorBox(nullptr, what + ". Please see log information");
        // A program ended with no one there opens no viewer; the log holds the run's lines.
        if (!IsEndingWithoutAsking())
            ShowTextInNotepad(m_strT5);
    }
}

bool CZemDoc::ScheduleNode(CZemNode* node, QWidget* parent)
{
    if (!node || !ZemDocSeams().scheduleSheet)
        return false;
    CDBScheduleObj row;
    FillNodeSchedule(row, node);
    if (!IsAccepted(ZemDocSeams().scheduleSheet(row, parent)))
        return false;
    return StoreNodeSchedule(node, row);
}

void CZemDoc::FillNodeSchedule(CDBScheduleObj& row, CZemNode* node)
{
    if (!node)
        return;
    if (LoadScheduleInto(node->GetGuid(), row))
        return;
    if (row.m_strDescription.empty())
        row.m_strDescription = m_project.GetName() + "." + node->GetPath(".");
    if (row.m_strName.empty())
        row.m_strName = node->GetName();
}

bool CZemDoc::StoreNodeSchedule(CZemNode* node, const CDBScheduleObj& row)
{
    CZemNode* source = node ? node->FindFirstSource() : nullptr;
    if (!source)
        return false;
    CCheckInstance guard(kSchedulerGuard);
    const std::string guid = source->GetGuid();
    const std::string newPath = CAppSettings::GetDatabaseFolder() + CreateGuidString() + ".txt";
    // Copied at once: the questions below run the event loop.
    const CDBScheduleObj* found = FindSchedule(guid);
    const bool existing = found != nullptr;
    const std::string existingFile = found ? found->m_strTargetFile : std::string();
    const bool enable = row.m_nEnabled == 1;
    bool wroteNewFile = false;
    if (enable && !existing) {
        if (!WriteJobFile(*source, newPath))
            return false;
        wroteNewFile = true;
    } else if (enable) {
        if (ConfirmBox("Attention!\nThis item already scheduled.Your previously scheduled task "
                       "will be replaced\nDo you want to make changes?",
                "Duplicate Schedule") != quillon::kIdYes)
            return false;
        // The schedule keeps its job file, which now holds the Source as it is.
        if (!WriteJobFile(*source, existingFile))
            return false;
    } else if (existing) {
        if (ConfirmBox("Attention!\nThis scheduled item will be deleted from the schedule list.\n"
                       "Do you want to continue?",
                "Delete Confirmation") != quillon::kIdYes)
            return false;
    }
    const bool stored = SaveSchedule(newPath, guid, row) != nullptr;
    if (enable && !stored) {
        std::string text = m_engine.GetError();
        if (text.empty())
            text = "The schedule could not be stored: the database is not open.";
        if (wroteNewFile) {
            std::error_code error;
            if (!std::filesystem::remove(newPath, error) && error)
                text += "\nThe job file " + quillon::EscapeControls(newPath) + " could not be removed: " +
                        error.message();
        }
        ErrorBox(nullptr, text);
        NotifyAll(nullptr, kChangeSchedules);
        return false;
    }
    NotifyAll(nullptr, kChangeSchedules);
    return true;
}
