#pragma once
// Parvelle's document: the open solution (a tree of CZemNodes read from its file), the selected
// node with the items and operations derived from it, the note texts, and the page sets of the two
// views. Every change goes out with one change code: to the views, then to the right page set,
// then to the left one. The document also hears the bus, for the state and status lines of a run.

#include "app/pages/MFCPageCtrl.h"
#include "app/project/Project.h"
#include "app/project/ProjectDoc.h"
#include "app/sdi/Document.h"
#include "engine/db/VrexEngine.h"
#include "engine/job/ZemItems.h"
#include "engine/job/ZemNode.h"
#include "ui/bus/GuiListener.h"

#include <functional>
#include <memory>
#include <string>

class CSQLiteDatabase;
class QWidget;

class CZemDoc : public CDocument, public quillon::CGuiListener {
public:
    // The document's engine works on the given connection (the application engine's).
    explicit CZemDoc(CSQLiteDatabase* database);
    // Leaves the bus; the tree, the lists and the page sets end with it.
    ~CZemDoc() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const std::string& path) override;
    void OnCloseDocument() override;
    void DeleteContents() override;
    bool SaveModified() override;
    bool IsModified() const override;

    bool OpenProject(const CProject& project);
    // Opens the project of the "CurProject" setting; code 18.
    void OpenCurrentProject();
    // Code 18 alone (the frame's activation after a file was opened by path).
    void NotifyProjectReread();
    // A solution file that does not exist yet becomes the sample solution, written to that file as
    // it is made: a new project starts saved.
    void LoadSolution();
    // TRUE when the file was written; else failure (when given) holds the reason.
    bool SaveSolution(std::string* failure = nullptr);
    void SelectNode(CZemNode* node);
    void RefreshSelection();
    void RebuildItems();
    void ShowItem(CZemItem* item);
    void ApplyItem(CZemItem* item);
    bool SwitchLeftPage(int pageId);
    void BrowseSelectedPoint();
    void NotifyNodeChanged(CZemNode* node);
    // Sends the code with the node. Before code 1 destroys a subtree, the selection and the
    // current item are forgotten when they lie in it.
    void NotifyAll(CObj* node, int code);
    std::string GetSelectedName() const;
    std::string GetProjectPath() const;

    CDBScheduleObj* FindSchedule(const std::string& guid);
    bool LoadScheduleInto(const std::string& guid, CDBScheduleObj& row);
    // Null (nothing saved) when the database is not open; else the saved row.
    const CDBScheduleObj* SaveSchedule(const std::string& jobFile, const std::string& guid,
        const CDBScheduleObj& row);
    void DropSchedules(CZemNode* node);
    bool IsDatabaseOpen() const;

    // Drops in the solution tree: a copy of dragged's subtree (new GUIDs), or dragged itself,
    // becomes target's last child. Null when either is null or target cannot hold dragged.
    CZemNode* DropCopy(CZemNode* dragged, CZemNode* target);
    CZemNode* DropMove(CZemNode* dragged, CZemNode* target);
    // Editing, run and schedule commands; their sheets run through ZemDocSeams().
    // Add below the selected node (nothing without one).
    void AddNode(QWidget* parent);
    void EditNodeProperties(CZemNode* node, QWidget* parent);
    // The item's edited copy goes back through ApplyItem.
    void EditItemProperties(CZemItem* item, QWidget* parent);
    void RunWizard();
    // TRUE when the node was deleted (the user said Yes).
    bool DeleteNode(CZemNode* node);
    // Deletes the item's whole Source with its schedule; TRUE when the user said Yes.
    bool DeleteItem(CZemItem* item);
    bool DuplicateNode(CZemNode* node);
    // Runs the operations list at once, after asking.
    void RunItems();
    bool ScheduleNode(CZemNode* node, QWidget* parent);
    void FillNodeSchedule(CDBScheduleObj& row, CZemNode* node);
    // Stores (or drops) the schedule of the first Source at or below the node, with its job file;
    // FALSE when nothing was stored, the user declined, or the file or the row failed.
    bool StoreNodeSchedule(CZemNode* node, const CDBScheduleObj& row);
    // The pages the two Properties commands reopen on, kept for the life of the program.
    static int& NodePageIndex();
    static int& ItemPageIndex();

    // Command handlers.
    void OnSolutionManager();
    void OnFileSave();
    void OnHelp();

    CZemNode* GetRoot() const { return m_pRoot.get(); }
    CZemNode* GetSelectedNode() const { return m_pSelected; }
    CZemItem* GetCurrentItem() const { return m_pCurItem; }
    CZemItems& GetItems() { return m_items; }
    CZemItems& GetOperations() { return m_operations; }
    CMFCPageCtrl& GetRightPages() { return m_rightPages; }
    CMFCPageCtrl& GetLeftPages() { return m_leftPages; }
    CProjectDoc& GetProjects() { return m_projects; }
    const CProject& GetProject() const { return m_project; }
    CVrexEngine& GetEngine() { return m_engine; }
    // A run goes on, or the Run command that made it has not returned yet (its closing boxes).
    bool IsBusy() const { return m_nBusy != 0 || m_bRunCommand; }
    int GetLeftTab() const { return m_nLeftTab; }
    void SetLeftTab(int tab) { m_nLeftTab = tab; }
    const std::string& GetSelectedGuid() const { return m_strSelectedGuid; }
    // The program ends with no one there to answer (reason names the cause, "SIGTERM"): from now
    // on SaveModified saves the changes as its "Yes" would, without asking, and writes a line to
    // the log; a run ends without showing its text.
    void EndWithoutAsking(const std::string& reason) { m_strEndReason = reason; }
    bool IsEndingWithoutAsking() const { return !m_strEndReason.empty(); }
    // Called when a run has ended (message 10), or, for the Run command, once it has returned.
    void SetRunEndedHandler(std::function<void()> handler) { m_runEnded = std::move(handler); }

    // The note texts: t1 first caption, t2 first value, t3 second caption, t4 second value, t5
    // the run text.
    std::string m_strT1;
    std::string m_strT2;
    std::string m_strT3;
    std::string m_strT4;
    std::string m_strT5;
    // How much of t5 stood before its last change when that change only appended to it; npos
    // when t5 was set anew. The note pane appends instead of copying the whole run text. During a
    // paced run the lines not yet announced count as one change.
    size_t GetRunTextAppendStart() const { return m_nRunTextAppendStart; }
    void SetRunText(const std::string& text);
    void AppendRunText(const std::string& text);

    // The sample solution's mark-up (the folders of the settings in its points).
    static std::string SampleSolutionText();

protected:
    void OnGuiMsg(CMsg* msg) override;

private:
    void AddCommands();
    // A deep copy of the node with new GUIDs, no tree items and no selection mark; null when the
    // copy is not a document node.
    static CZemNode* MakeCopy(const CZemNode* node);
    void AddEditCommands();
    // Code 1 with the node, and the subtree destroyed (by the solution tree page, else here); the
    // root goes with code 4 instead and leaves the document without a tree.
    void RemoveSubtree(CZemNode* node);
    void ForgetNodesIn(CZemNode* subtree);
    void ClearModifiedState();
    // Changed since it was read: the modified flag or a node's modified word (the sample standing
    // in for an unreadable file is no change).
    bool IsChanged() const;
    // Code 5 for the run text's lines a paced run kept.
    void ShowKeptRunText();
    // missing: the file does not exist (nothing else stood in the way).
    bool LoadSolutionFile(std::unique_ptr<CZemNode>& root, bool& missing);
    // Writes the sample solution just made to the path name, which no file holds; FALSE when it
    // could not be written (nothing is replaced).
    bool WriteNewSolutionFile();
    void SaveBeforeEnding();

    std::unique_ptr<CZemNode> m_pRoot;
    CZemNode* m_pSelected = nullptr;
    CMFCPageCtrl m_rightPages;
    CMFCPageCtrl m_leftPages;
    CZemItems m_items;
    CZemItems m_operations;
    CProjectDoc m_projects;
    CProject m_project;
    int m_nLeftTab = 0;
    int m_nBusy = 0;
    bool m_bRunCommand = false; // in RunItems, from the confirmation on
    CVrexEngine m_engine;
    CZemItem* m_pCurItem = nullptr;
    std::string m_strSelectedGuid;
    size_t m_nRunTextAppendStart = std::string::npos;
    // Lines appended to t5 during a paced run, code 5 not sent yet.
    bool m_bRunTextKept = false;
    std::function<void()> m_runEnded;
    // Set by EndWithoutAsking.
    std::string m_strEndReason;
    // The sample solution stands in for a file that exists but could not be read.
    bool m_bStandIn = false;
};
