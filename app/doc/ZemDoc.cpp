#include "app/doc/ZemDoc.h"

#include "app/doc/AppCommands.h"
#include "app/doc/BrowseTargets.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/DocSeams.h"
#include "app/project/ProjectFiles.h"
#include "model/app/AppSettings.h"
#include "model/app/SystemUtils.h"
#include "model/bus/Msg.h"
#include "model/bus/MsgIds.h"
#include "model/log/LogFile.h"
#include "model/log/LogStatus.h"
#include "platform/files/FileCopy.h"
#include "platform/files/FileSystem.h"
#include "platform/text/StrUtil.h"
#include "platform/desktop/TextViewer.h"
#include "platform/desktop/UiService.h"
#include "ui/app/DisplayPacer.h"
#include "ui/commands/CommandIds.h"

#include <QCoreApplication>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// The sheet result that counts as accepted, besides OK, for the Solution Manager.
constexpr int kIdWizardFinish = 12325;
// The wait cursor of Help stays this long after the help page was asked for.
constexpr int kHelpWaitMs = 5000;

// Walks up the parent links from node; returns true when subtree is node itself or any of its
// ancestors.
bool IsInSubtree(const CObjNode* node, const CObjNode* subtree)
{
    for (; node; node = node->GetParent())
        if (node == subtree)
            return true;
    return false;
}

// One node of the sample solution, attached below parent (none for the root).
CZemNode* SampleNode(CZemNode* parent, const std::string& name, int kind, int state,
    int pointType, const std::string& url, int transform, int includeSubFolders)
{
    auto* node = new CZemNode(name, kind);
    node->SetState(state);
    node->GetPoint().SetType(pointType);
    if (!url.empty())
        node->GetPoint().SetUrl(url);
    // Source and destination points also take the node's name as their point name.
    if (kind == CObjNode::kSource || kind == CObjNode::kDestination)
        node->GetPoint().SetName(name);
    node->GetTransform().SetType(transform);
    node->GetTransform().GetFilter().SetIncludeSubFolders(includeSubFolders);
    node->GetTransform().GetFilter().SetShowFile(1);
    node->CreateGuid();
    // With a parent, the attached node is returned; without one, the caller holds the new root.
    return parent ? AttachChildNode(parent, node) : node;
}

} // namespace

CZemDocSeams& ZemDocSeams()
{
    // Function-local static, made on first use and shared by every document.
    static CZemDocSeams seams;
    return seams;
}

CZemDoc::CZemDoc(CSQLiteDatabase* database) : m_engine(database)
{
    m_rightPages.SetName("Right");
    m_leftPages.SetName("Left");
    AddCommands();
    // The pacer calls ShowKeptRunText for this document; the destructor unwatches it so that no
    // call reaches a destroyed document.
    quillon::CDisplayPacer::Instance().Watch(this, [this] { ShowKeptRunText(); });
}

CZemDoc::~CZemDoc()
{
    Unregister();
    quillon::CDisplayPacer::Instance().Unwatch(this);
    // The views may outlive the document; they hear nothing more from it.
    m_pSelected = nullptr;
    m_pCurItem = nullptr;
}

void CZemDoc::AddCommands()
{
    auto notBusy = [this](quillon::CCommandState& state) { state.Enable(!IsBusy()); };
    // File Open and Solution Manager run the same handler and share the same enable rule.
    for (int id : {ID_SOLUTION_MANAGER, quillon::ID_FILE_OPEN}) {
        AddCommand(id, [this] { OnSolutionManager(); });
        AddCommandUpdate(id, [this](quillon::CCommandState& state) {
            state.Enable(!IsBusy() && ZemDocSeams().solutionManager != nullptr);
        });
    }
    AddCommand(quillon::ID_FILE_SAVE, [this] { OnFileSave(); });
    AddCommandUpdate(quillon::ID_FILE_SAVE, [this](quillon::CCommandState& state) {
        // Save is enabled whenever a tree exists, even when nothing has changed.
        state.Enable(!IsBusy() && (m_pRoot || IsModified()));
    });
    AddCommand(ID_LOG_FILE, [this] {
        if (ZemDocSeams().logFile)
            ZemDocSeams().logFile(*this);
    });
    AddCommandUpdate(ID_LOG_FILE, [this](quillon::CCommandState& state) {
        state.Enable(!IsBusy() && ZemDocSeams().logFile != nullptr);
    });
    AddCommand(ID_WIZARD, [this] {
        if (ZemDocSeams().wizard)
            ZemDocSeams().wizard(*this);
    });
    AddCommandUpdate(ID_WIZARD, [this](quillon::CCommandState& state) {
        state.Enable(!IsBusy() && ZemDocSeams().wizard != nullptr);
    });
    // The network browse dialog stays at hand during a run.
    AddCommand(ID_NETWORK_BROWSE, [this] {
        if (ZemDocSeams().networkBrowse)
            ZemDocSeams().networkBrowse(*this);
    });
    AddCommandUpdate(ID_NETWORK_BROWSE, [](quillon::CCommandState& state) {
        state.Enable(ZemDocSeams().networkBrowse != nullptr);
    });
    AddCommand(ID_HELP_PAGE, [this] { OnHelp(); });
    AddCommandUpdate(ID_HELP_PAGE, notBusy);
    AddEditCommands();
}

bool CZemDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    (void)CAppSettings::GetLeftTab();
    m_nLeftTab = 0;
    m_projects.Scan(std::string());
    // Without an open database no schedules are loaded, and the schedule lookups below return
    // nothing.
    if (IsDatabaseOpen())
        m_engine.LoadSchedules();
    Register("CZemDoc");
    return true;
}

bool CZemDoc::OnOpenDocument(const std::string& path)
{
    // A document first opened by path (the command line) never went through OnNewDocument; it
    // hears the bus and knows its projects and schedules all the same.
    Register("CZemDoc");
    // The scan runs only when the list is empty, so a document that did go through OnNewDocument
    // is not scanned twice.
    if (m_projects.IsEmpty())
        m_projects.Scan(std::string());
    if (IsDatabaseOpen())
        m_engine.LoadSchedules();
    CProject project;
    project.SetPath(path);
    return OpenProject(project);
}

void CZemDoc::OnCloseDocument()
{
    // The selected node's GUID is stored, and the next LoadSolution reads it back through
    // GetSelNode.
    CAppSettings::SetSelNode(m_strSelectedGuid);
    CAppSettings::SetLeftTab(0);
    Unregister();
    CDocument::OnCloseDocument();
}

void CZemDoc::DeleteContents()
{
    // Views and pages hear of the deletion while the tree and items still exist, before their
    // pointers are dropped.
    NotifyAll(nullptr, kChangeContentsDeleted);
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    m_pSelected = nullptr;
    m_pRoot.reset();
    m_bStandIn = false;
    SetModifiedFlag(false);
}

bool CZemDoc::IsModified() const
{
    return m_bStandIn || IsChanged();
}

bool CZemDoc::IsChanged() const
{
    // The tree counts as changed if the document flag is set or any node reports a change.
    return CDocument::IsModified() || (m_pRoot && m_pRoot->IsModifiedTree());
}

void CZemDoc::ClearModifiedState()
{
    m_bStandIn = false;
    SetModifiedFlag(false);
    if (m_pRoot)
        m_pRoot->ClearModifiedTree();
}

bool CZemDoc::SaveModified()
{
    if (!IsModified())
        return true;
    // With no one to answer, the solution is saved without a box and the close goes on even when
    // the save fails.
    if (IsEndingWithoutAsking()) {
        SaveBeforeEnding();
        return true;
    }
    const int answer = ConfirmBox("Save changes?", "Save data");
    // Cancel stops the close; No drops the changes, because the flags are cleared below, and goes
    // on; Yes goes on only when the file was written.
    if (answer == quillon::kIdCancel)
        return false;
    // A file that could not be written keeps the changes, and the caller stops.
    if (answer == quillon::kIdYes && !SaveSolution())
        return false;
    ClearModifiedState();
    return true;
}

void CZemDoc::SaveBeforeEnding()
{
    const std::string& path = GetPathName();
    if (!IsChanged()) {
        CLogFile::WriteBanner("==Save", "The sample solution standing in for the unreadable file " +
            path + " was not saved: the program was ended by " + m_strEndReason, true);
        m_bStandIn = false;
        return;
    }
    std::string failure;
    // failure receives the reason for a failed save and goes into the log line below.
    if (SaveSolution(&failure)) {
        ClearModifiedState();
        CLogFile::WriteBanner("==Save", "The unsaved changes were saved to " + path +
            ": the program was ended by " + m_strEndReason, true);
        return;
    }
    // The program ends all the same: there is no one to ask what else to do.
    CLogFile::WriteBanner("==Save", "The unsaved changes could not be saved to " + path +
        " as the program was ended by " + m_strEndReason + ": " + failure, true);
}

bool CZemDoc::OpenProject(const CProject& project)
{
    DeleteContents();
    const CProject chosen = project;
    m_project = chosen;
    SetPathName(m_project.GetPath());
    CAppSettings::SetCurProject(m_project.GetPath());
    SetTitle(m_project.GetName());
    LoadSolution();
    // A tree that is only its root counts as empty: the wizard runs on it, then SaveModified asks
    // about, or saves, what the wizard added.
    if (m_pRoot && m_pRoot->CountNodes() == 1) {
        if (ZemDocSeams().wizard)
            ZemDocSeams().wizard(*this);
        SaveModified();
    }
    // Returns true whatever the load found; a file that could not be read shows as the sample.
    return true;
}

void CZemDoc::OpenCurrentProject()
{
    const std::string path = CAppSettings::GetCurProject();
    SetPathName(path);
    CProject project;
    project.SetPath(path);
    m_project = project;
    OpenProject(project);
    // The views are told to re-read after the project has been opened.
    NotifyAll(nullptr, kChangeProjectReread);
}

void CZemDoc::NotifyProjectReread()
{
    NotifyAll(nullptr, kChangeProjectReread);
}

bool CZemDoc::LoadSolutionFile(std::unique_ptr<CZemNode>& root, bool& missing)
{
    missing = false;
    const std::string& path = GetPathName();
    if (path.empty())
        return false;
    std::string text;
    if (!quillon::ReadWholeFile(path, text)) {
        // errno is taken at once, before any further call can change it.
        const int error = errno;
        missing = error == ENOENT;
        // A new project has no file yet: it starts as the sample, silently.
        if (error != ENOENT && error != ENOTDIR)
            ErrorBox("Cannot read the solution file " + quillon::EscapeControls(path) + "\n" + std::strerror(error));
        return false;
    }
    // Anything after the first zero byte is dropped before parsing.
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    CZemNode holder;
    // The parsed tree becomes root's; holder only serves the call. A null result, or one that is
    // not a CZemNode, gets the box below.
    root.reset(dynamic_cast<CZemNode*>(holder.LoadTreeFromText(text)));
    if (!root) {
        ErrorBox("Cannot read the solution file " + quillon::EscapeControls(path));
        return false;
    }
    return true;
}

void CZemDoc::LoadSolution()
{
    quillon::CWaitCursor wait;
    // The old selection loses its marked state before it is forgotten.
    if (m_pSelected)
        m_pSelected->SetState(m_pSelected->GetState() & ~CObjNode::kStateMarked);
    m_pSelected = nullptr;
    NotifyAll(nullptr, kChangeSelection);
    RefreshSelection();
    // The GUID stored at the last close becomes the selection's GUID.
    m_strSelectedGuid = CAppSettings::GetSelNode();
    m_pRoot.reset();

    std::unique_ptr<CZemNode> root;
    bool missing = false;
    if (LoadSolutionFile(root, missing)) {
        m_pRoot = std::move(root);
        // Whatever node type the file's root has, it becomes the solution.
        m_pRoot->SetType(CObjNode::kSolution);
        ClearModifiedState();
    } else {
        CZemNode holder;
        m_pRoot.reset(dynamic_cast<CZemNode*>(holder.LoadTreeFromText(SampleSolutionText())));
        // A sample that does not parse leaves a bare root named "My Solution".
        if (!m_pRoot)
            m_pRoot = std::make_unique<CZemNode>("My Solution", CObjNode::kSolution);
        m_pRoot->RegenerateGuids(true);
        // Nobody changed anything yet: where no file was, the sample is the project's file from
        // the start (its GUIDs stay the ones a schedule names). A file that is there but could
        // not be read is never replaced unasked: the sample stands in for it and counts as
        // unsaved, so Exit asks, but an end without asking leaves that file alone.
        if (missing && WriteNewSolutionFile())
            ClearModifiedState();
        else if (missing)
            SetModifiedFlag(true);
        else
            m_bStandIn = true;
    }
    NotifyAll(nullptr, kChangeSolutionLoaded);
}

bool CZemDoc::WriteNewSolutionFile()
{
    std::string markup;
    try {
        m_pRoot->ToMarkup(markup);
    } catch (const std::exception&) {
        // Markup that cannot be built counts as a failed write, so the sample stays modified.
        return false;
    }
    // Never over a file that appeared meanwhile; the folder's absence is no error to show here:
    // the solution then stays unsaved as before.
    std::string reason;
    return projectfiles::WriteNewFile(GetPathName(), markup, reason);
}

std::string CZemDoc::SampleSolutionText()
{
    // The sample tree is one solution, one project and one job, with two source folders that each
    // hold a destination in the backup folder. It is built only to be turned into markup and is
    // freed when solution goes out of scope.
    std::unique_ptr<CZemNode> solution(
        SampleNode(nullptr, "SampleSolution", CObjNode::kSolution, 0, 0, "", 0, 0));
    CZemNode* project = SampleNode(solution.get(), "SampleProject", CObjNode::kProject, 0, 0, "", 0, 0);
    CZemNode* job = SampleNode(project, "Job", CObjNode::kJob, 0, 0, "", 0, 0);
    CZemNode* sources = SampleNode(job, "FromMy SourceFiles", CObjNode::kSource, 1,
        CTansPoint::kFolder, CAppSettings::GetSourceFilesFolder(), 10, 1);
    SampleNode(sources, "ToMy BackupFiles", CObjNode::kDestination, 0, CTansPoint::kFolder,
        CAppSettings::GetBackupFilesFolder(), 0, 0);
    CZemNode* graphics = SampleNode(job, "FromGraphics", CObjNode::kSource, 0,
        CTansPoint::kFolder, CAppSettings::GetGraphicsFolder(), 9, 1);
    SampleNode(graphics, "ToMy BackupFiles", CObjNode::kDestination, 0, CTansPoint::kFolder,
        CAppSettings::GetBackupFilesFolder(), 0, 0);
    std::string text;
    solution->ToMarkup(text);
    return text;
}

bool CZemDoc::SaveSolution(std::string* failure)
{
    // The old file is copied beside itself first: for example, a/sol.x is copied to a/sol.bak.
    const std::string& path = GetPathName();
    std::string reason;
    // The backup is a courtesy: the solution is written whether or not it could be made.
    (void)quillon::CopyRegularFile(path,
        std::filesystem::path(path).replace_extension("bak").string(), reason);
    if (m_pRoot)
        return m_pRoot->SaveToFile(path, failure);
    // With no tree, an empty root named "My Solution" is written, so the file still exists.
    const CZemNode empty("My Solution", CObjNode::kSolution);
    return empty.SaveToFile(path, failure);
}

void CZemDoc::SelectNode(CZemNode* node)
{
    // One node at a time carries the marked state: the old selection loses it before the new one
    // gets it.
    if (m_pSelected)
        m_pSelected->SetState(m_pSelected->GetState() & ~CObjNode::kStateMarked);
    m_pSelected = node;
    // A null node clears the selection but keeps the last GUID in m_strSelectedGuid.
    if (node) {
        node->SetState(node->GetState() | CObjNode::kStateMarked);
        m_strSelectedGuid = node->GetGuid();
    }
    NotifyAll(node, kChangeSelection);
    // The items and note texts are rebuilt after everyone has heard of the new selection.
    RefreshSelection();
}

void CZemDoc::RefreshSelection()
{
    RebuildItems();
    // With no selection, the items are rebuilt empty and the four labels keep their old values.
    if (!m_pSelected)
        return;
    m_strT1 = "Folder:";
    m_strT2 = m_pSelected->GetKindName() + ":";
    m_strT3 = "Content:";
    const int kind = m_pSelected->GetType();
    // Kinds from 0 up to kJob show the node's name, sources and destinations show their point
    // location, and every other kind shows nothing.
    if (kind >= 0 && kind <= CObjNode::kJob)
        m_strT4 = m_pSelected->GetName();
    else if (kind == CObjNode::kSource || kind == CObjNode::kDestination)
        m_strT4 = m_pSelected->GetPointLocation();
    else
        m_strT4.clear();
    // The run text is reset to the operations' description, which also clears the append position.
    SetRunText(m_operations.GetDescription());
    NotifyAll(nullptr, kChangeNoteTexts);
}

void CZemDoc::RebuildItems()
{
    // The current item lives in the list that goes now.
    m_pCurItem = nullptr;
    m_items.DeleteAll();
    m_operations.DeleteAll();
    if (m_pSelected) {
        CollectCompleteItems(*m_pSelected, m_items, true);
        m_pSelected->CollectItems(m_operations, CAppSettings::GetZipFolder());
    }
    NotifyAll(nullptr, kChangeItemsRebuilt);
}

void CZemDoc::ShowItem(CZemItem* item)
{
    m_pCurItem = item;
    SetRunText(item ? item->GetDescription() : std::string());
    NotifyAll(item, kChangeItemShown);
    NotifyAll(nullptr, kChangeNoteTexts);
}

void CZemDoc::ApplyItem(CZemItem* item)
{
    if (!m_pRoot || !item)
        return;
    // The change is applied to the item's node in the tree and reported on that node's source
    // node; the items are rebuilt even when no node matched.
    CZemNode* node = m_pRoot->FindItemNode(*item);
    if (node) {
        node->UpdateFromItem(*item);
        NotifyNodeChanged(node->GetSourceNode());
    }
    RebuildItems();
}

bool CZemDoc::SwitchLeftPage(int pageId)
{
    // A page that cannot be shown sends no notification.
    if (!m_leftPages.ShowPage(pageId))
        return false;
    NotifyAll(nullptr, kChangeLeftPage);
    return true;
}

void CZemDoc::BrowseSelectedPoint()
{
    if (!m_pSelected || (m_pSelected->GetType() != CObjNode::kSource &&
                            m_pSelected->GetType() != CObjNode::kDestination))
        return;
    CMFCPageDlg* page = m_rightPages.GetCurrentPage();
    if (!page)
        return;
    const CTansPoint& point = m_pSelected->GetPoint();
    // Browsing happens only when the right page fits the point: an FTP site on page 3 or a folder
    // on page 4; any other pairing does nothing.
    if (point.GetType() == CTansPoint::kFtpSite && page->GetPageId() == 3) {
        if (auto* target = dynamic_cast<IFtpBrowseTarget*>(page))
            target->BrowseFtpSite(point.GetLoginInfo());
    } else if (point.GetType() == CTansPoint::kFolder && page->GetPageId() == 4) {
        if (auto* target = dynamic_cast<IFolderBrowseTarget*>(page))
            target->BrowseFolder(point.GetLocation());
    }
}

void CZemDoc::NotifyNodeChanged(CZemNode* node)
{
    if (!node)
        return;
    // Every node change marks the document modified before the views hear of it.
    SetModifiedFlag(true);
    NotifyAll(node, kChangeNode);
}

void CZemDoc::ForgetNodesIn(CZemNode* subtree)
{
    if (!subtree)
        return;
    // The current item is dropped when its node lies in the removed subtree or can no longer be
    // found.
    if (m_pCurItem && m_pRoot) {
        CZemNode* itemNode = m_pRoot->FindItemNode(*m_pCurItem);
        if (!itemNode || IsInSubtree(itemNode, subtree))
            m_pCurItem = nullptr;
    }
    // The items and operations were gathered from the selected node, so removing that node empties
    // them too.
    if (m_pSelected && IsInSubtree(m_pSelected, subtree)) {
        m_pSelected = nullptr;
        m_pCurItem = nullptr;
        m_items.DeleteAll();
        m_operations.DeleteAll();
    }
}

void CZemDoc::NotifyAll(CObj* node, int code)
{
    // Pointers into a removed subtree are dropped before anyone is told, so no handler sees the
    // removed selection.
    if (code == kChangeNodeRemoved)
        ForgetNodesIn(dynamic_cast<CZemNode*>(node));
    // The views are told first, then the right pages, then the left pages.
    UpdateAllViews(nullptr, code, node);
    m_rightPages.Broadcast(code, node);
    m_leftPages.Broadcast(code, node);
}

std::string CZemDoc::GetSelectedName() const
{
    return m_pSelected ? m_pSelected->GetName() : std::string();
}

std::string CZemDoc::GetProjectPath() const
{
    return m_project.GetPath();
}

bool CZemDoc::IsDatabaseOpen() const
{
    return m_engine.IsDatabaseOpen();
}

CDBScheduleObj* CZemDoc::FindSchedule(const std::string& guid)
{
    // Without an open database, every schedule lookup gives null or false, and SaveSchedule
    // returns null.
    return IsDatabaseOpen() ? m_engine.FindScheduleByGuid(guid) : nullptr;
}

bool CZemDoc::LoadScheduleInto(const std::string& guid, CDBScheduleObj& row)
{
    return IsDatabaseOpen() && m_engine.GetScheduleByGuid(guid, row);
}

const CDBScheduleObj* CZemDoc::SaveSchedule(const std::string& jobFile, const std::string& guid,
    const CDBScheduleObj& row)
{
    if (!IsDatabaseOpen() || !m_engine.SaveNodeSchedule(jobFile, guid, row))
        return nullptr;
    // After a save, the stored row is looked up again, so the caller gets the engine's copy.
    return m_engine.FindScheduleByGuid(guid);
}

void CZemDoc::DropSchedules(CZemNode* node)
{
    if (IsDatabaseOpen())
        m_engine.DeleteNodeSchedules(GetProjectPath(), node);
}

void CZemDoc::SetRunText(const std::string& text)
{
    m_strT5 = text;
    // npos as the append start means the view shows the whole text anew instead of appending.
    m_nRunTextAppendStart = std::string::npos;
}

void CZemDoc::AppendRunText(const std::string& text)
{
    // Kept lines are not shown yet: the view appends from the first of them.
    if (!m_bRunTextKept)
        m_nRunTextAppendStart = m_strT5.size();
    m_strT5 += text;
}

void CZemDoc::ShowKeptRunText()
{
    // With nothing kept there is nothing to show, and no notification is sent.
    if (!m_bRunTextKept)
        return;
    m_bRunTextKept = false;
    NotifyAll(nullptr, kChangeNoteTexts);
}

void CZemDoc::OnGuiMsg(CMsg* msg)
{
    switch (msg->GetId()) {
    case MSG_RUN_START:
        m_nBusy = 1;
        break;
    case MSG_RUN_END:
        m_nBusy = 0;
        // The Run command still shows its boxes and reads this document: it says so when it ends.
        if (m_runEnded && !m_bRunCommand)
            m_runEnded();
        break;
    case MSG_STATUS:
        if (const auto* status = dynamic_cast<const CLogStatus*>(msg->GetPayload())) {
            AppendRunText(status->GetLine() + "\r\n");
            // A paced run shows its lines many at a time, when the pump comes round.
            if (quillon::CDisplayPacer::Instance().IsPacing())
                m_bRunTextKept = true;
            else
                NotifyAll(nullptr, kChangeNoteTexts);
            // Events are pumped after each line so the window keeps up while the run goes on.
            PumpMessages();
        }
        break;
    default:
        break;
    }
}

void CZemDoc::OnSolutionManager()
{
    if (!ZemDocSeams().solutionManager)
        return;
    CProject chosen;
    const int result = ZemDocSeams().solutionManager(*this, chosen);
    // OK or the wizard's finish accepts the choice; any other result changes nothing.
    if (result != quillon::kIdOk && result != kIdWizardFinish)
        return;
    // Cancel at "Save changes?", or a save that failed, keeps the open solution.
    const bool keep = SaveModified();
    // The project list is scanned again whether or not the new project opens.
    m_projects.Scan(std::string());
    if (!keep)
        return;
    OpenProject(chosen);
    // kChangeProjectOpened carries the new root.
    if (m_pRoot)
        NotifyAll(m_pRoot.get(), kChangeProjectOpened);
}

void CZemDoc::OnFileSave()
{
    // A failed save keeps the modified state, so Exit still asks.
    if (SaveSolution())
        ClearModifiedState();
}

void CZemDoc::OnHelp()
{
    quillon::Ui().BeginWaitCursor();
    quillon::OpenInViewer(CAppSettings::GetHelpUrl());
    // The window keeps painting while the wait cursor stays.
    QTimer::singleShot(kHelpWaitMs, QCoreApplication::instance(),
        [] { quillon::Ui().EndWaitCursor(); });
}
