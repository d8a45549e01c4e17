#pragma once
// The engine of a program: the database engine with its own connection (the application engine)
// or over another engine's connection (Parvelle's document engine), listening on the message bus
// while its database is open, and holding the job tree of the current schedule.

#include "database/sqlite/SQLiteDatabase.h"
#include "engine/db/DBEngine.h"
#include "engine/job/ZemItems.h"
#include "engine/job/ZemNode.h"
#include "model/bus/Listener.h"

#include <memory>
#include <string>

// The application engine's own connection. A base before CDBEngine, so that the connection is
// built before the sets that keep a pointer to it and ends after them.
class CVrexEngineConnection {
protected:
    CSQLiteDatabase m_ownDatabase;
};

class CVrexEngine : private CVrexEngineConnection, public CDBEngine, public CListener {
public:
    // The application engine: works on its own connection (opened by Open) and becomes the
    // process-wide engine.
    CVrexEngine();
    // A document engine over the given connection; its own stays unopened and the process-wide
    // engine is left as it is.
    explicit CVrexEngine(CSQLiteDatabase* database);
    // Leaves the bus, and stops being the process-wide engine when it is that.
    ~CVrexEngine() override;
    CVrexEngine(const CVrexEngine&) = delete;
    CVrexEngine& operator=(const CVrexEngine&) = delete;

    // The last application engine made that still exists, or none.
    static CVrexEngine* GetAppEngine();

    // Opens the database file of the settings and joins the bus as "CVrexEngine". A file that
    // cannot be opened leaves the engine off the bus with the reason as the last error.
    bool Open();
    // Leaves the bus and closes the connection; Open works again afterwards.
    void Close();

    // The schedule becomes the current one as in the base, with its job file read and the tree's
    // root selected; none drops the job tree.
    void SetCurSchedule(const CDBScheduleObj* schedule) override;
    // Starts the schedule at once, whatever its repetition: a new launch order noted "Manual
    // starting", run on a copy of the schedule that starts now (the stored one is unchanged).
    bool RunNow(const CDBScheduleObj* schedule) override;
    // Runs the launch order from the schedule's job file: the scheduled node's operations become
    // the launch order's transfer orders, which the runner carries out. A job file without that
    // node ends the launch order FAIL at once. No exception leaves it.
    bool RunLaunchOrder(const CDBScheduleObj& schedule, const CDBLaunchOrder& launchOrder) override;

    // Reads the job file into the job tree, nothing selected. A file that is missing, unreadable
    // or holds no node gives a new empty solution, "My Solution", with fresh GUIDs. Always TRUE.
    bool LoadJobFile(const std::string& path);
    // Reads the job file and selects its node with the GUID (its mark left as it is) with the
    // node's items and operations; FALSE when the file has no such node.
    bool LoadJobNode(const std::string& path, const std::string& guid);
    // Marks the node as the selected one (none clears the selection) and collects its items and
    // operations; a node also gives the description of the operations.
    void SelectNode(CZemNode* node);
    // The items of the selected node's complete destinations and the operations they expand into;
    // both empty without a selected node.
    void CollectItems();
    void ClearItems();

    CZemNode* GetJobTree() const { return m_pJobTree.get(); }
    CZemNode* GetSelectedNode() const { return m_pSelectedNode; }
    const std::string& GetSelectedGuid() const { return m_strSelectedGuid; }
    const CZemItems& GetItems() const { return m_items; }
    const CZemItems& GetOperations() const { return m_operations; }
    const std::string& GetDescription() const { return m_strDescription; }

    // Deletes the schedule of every source node in the node's subtree (by the node's GUID, among
    // the loaded schedules) when the database is open; the project path is kept either way.
    void DeleteNodeSchedules(const std::string& projectFile, CZemNode* node);
    // The current schedule's description (when there is one), the current launch order's and
    // the text of its transfer orders, run together.
    std::string GetDetailsText();

    const std::string& GetProjectFile() const { return m_strProjectFile; }

protected:
    // Reads the schedule's job file and takes the launch order for this engine's run with its
    // transfer orders written and loaded. A job file without the node fails the launch order;
    // any other failure leaves it pending. FALSE when it was not taken.
    bool TakeLaunchOrder(const CDBScheduleObj& schedule, CDBLaunchOrder& launchOrder);

    // The job file of the current schedule, read into a tree, and the node chosen in it.
    std::unique_ptr<CZemNode> m_pJobTree;
    CZemNode* m_pSelectedNode = nullptr;
    // One item per complete destination under the selected node, and the operations they expand
    // into.
    CZemItems m_items;
    CZemItems m_operations;
    std::string m_strSelectedGuid;
    std::string m_strProjectFile;
    std::string m_strDescription;
};
