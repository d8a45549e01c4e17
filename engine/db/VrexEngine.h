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

    // Deletes the schedule of every source node in the node's subtree (by the node's GUID, among
    // the loaded schedules) when the database is open; the project path is kept either way.
    void DeleteNodeSchedules(const std::string& projectFile, CZemNode* node);
    // The current schedule's description (when there is one), the current launch order's and
    // the text of its transfer orders, run together.
    std::string GetDetailsText();

    const std::string& GetProjectFile() const { return m_strProjectFile; }

protected:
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
