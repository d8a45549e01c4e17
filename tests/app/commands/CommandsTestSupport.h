#pragma once
// Shared pieces of the command tests: the real document on a database file made from the schema,
// a solution on real folders (Project > Task > two Sources, each with a Destination), and the
// document's sheets answered by script.

#include "app/AppTestSupport.h"
#include "app/doc/ChangeCodes.h"
#include "app/doc/DocSeams.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "support/RecordingUi.h"
#include "support/TempHome.h"

#include <QDir>

#include <functional>
#include <sys/stat.h>

namespace cmdtest {

namespace fs = std::filesystem;

// The sheets of the document, answered by script; every call is recorded with its mode (-1 for
// the "Schedule" sheet). The default answer accepts and changes nothing.
struct ScriptedSheets {
    ScriptedSheets()
    {
        ZemDocSeams().wizardSheet = [this](CZemItem& item, CZemNode* node, int mode, QWidget*,
                                        int* pageIndex, CDBScheduleObj& row) {
            modes.push_back(mode);
            nodes.push_back(node);
            pageIndexes.push_back(pageIndex);
            pageStarts.push_back(pageIndex ? *pageIndex : -1);
            rows.push_back(row);
            return wizard ? wizard(item, row) : 1;
        };
        ZemDocSeams().scheduleSheet = [this](CDBScheduleObj& row, QWidget*) {
            modes.push_back(-1);
            nodes.push_back(nullptr);
            pageIndexes.push_back(nullptr);
            pageStarts.push_back(-1);
            rows.push_back(row);
            return schedule ? schedule(row) : 1;
        };
    }
    ~ScriptedSheets() { ZemDocSeams() = CZemDocSeams(); }
    ScriptedSheets(const ScriptedSheets&) = delete;
    ScriptedSheets& operator=(const ScriptedSheets&) = delete;

    std::function<int(CZemItem& item, CDBScheduleObj& row)> wizard;
    std::function<int(CDBScheduleObj& row)> schedule;
    std::vector<int> modes;
    std::vector<CZemNode*> nodes;
    // Where the page index was kept (the call's own for Add), and the page it named.
    std::vector<int*> pageIndexes;
    std::vector<int> pageStarts;
    // The rows as the sheets received them.
    std::vector<CDBScheduleObj> rows;
};

// A folder point node below parent.
inline CZemNode* FolderNode(CZemNode* parent, const std::string& name, int kind, const std::string& path)
{
    auto* node = AttachChildNode(parent, new CZemNode(name, kind));
    node->GetPoint().SetType(CTansPoint::kFolder);
    node->GetPoint().SetName(name);
    node->GetPoint().SetUrl(path);
    return node;
}

// The document with a view that records the codes, on the database file of a fresh home, with
// the solution "Sol.dat": Proj > Task > SrcA (> DstA), SrcB (> DstB) on folders below Data/.
struct Fixture {
    explicit Fixture(bool withDatabase = true)
        : database(FreshHome(withDatabase)),
          owner(std::make_unique<CZemDoc>(withDatabase ? &database : nullptr)), doc(*owner)
    {
        view = std::make_unique<apptest::CRecordingView>(&doc, log);
        data = QDir::homePath().toStdString() + "/Data/";
        for (const char* folder : {"SrcA", "SrcB", "DstA", "DstB"})
            fs::create_directories(data + folder);
        WriteTextFile(data + "SrcA/a.txt", "alpha\n");
        WriteTextFile(data + "SrcA/sub/deep.bin", std::string("\0\1\2binary", 9));
        WriteTextFile(data + "SrcB/b.txt", "bravo\n");
        CZemNode root("Sol", CObjNode::kSolution);
        auto* project = AttachChildNode(&root, new CZemNode("Proj", CObjNode::kProject));
        auto* task = AttachChildNode(project, new CZemNode("Task", CObjNode::kJob));
        for (const char* letter : {"A", "B"}) {
            CZemNode* source = FolderNode(task, std::string("Src") + letter, CObjNode::kSource,
                data + "Src" + letter + "/");
            source->GetTransform().GetFilter().SetIncludeSubFolders(1);
            FolderNode(source, std::string("Dst") + letter, CObjNode::kDestination,
                data + "Dst" + letter + "/");
        }
        root.RegenerateGuids(true);
        path = CAppSettings::GetProjectsFolder() + "Sol.dat";
        QVERIFY(root.SaveToFile(path));
        QVERIFY(doc.OnNewDocument());
        QVERIFY(doc.OnOpenDocument(path));
        ui.boxes.clear();
        log.clear();
    }
    ~Fixture()
    {
        doc.SetModifiedFlag(false);
        if (doc.GetRoot())
            doc.GetRoot()->ClearModifiedTree();
        doc.OnCloseDocument();
        view.reset();
    }

    // A fresh home; the database file's path when the document is to have one.
    static std::string FreshHome(bool withDatabase)
    {
        // The test functions of a class share one home: each starts on a new database file.
        std::error_code ignored;
        fs::remove_all(CAppSettings::GetDatabaseFolder(), ignored);
        apptest::FreshHome();
        return withDatabase ? CAppSettings::GetDatabaseFile() : std::string();
    }
    CZemNode* Node(const std::string& name) const
    {
        return doc.GetRoot() ? dynamic_cast<CZemNode*>(doc.GetRoot()->FindByName(name)) : nullptr;
    }
    // The job files in the Database folder.
    static std::vector<std::string> JobFiles()
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(CAppSettings::GetDatabaseFolder()))
            if (entry.path().extension() == ".txt")
                files.push_back(entry.path().string());
        return files;
    }
    std::vector<int> Codes() const { return apptest::CodesOf(log, "view"); }

    quillon::CRecordingUi ui;
    CSQLiteDatabase database;
    apptest::HeardLog log;
    std::unique_ptr<CZemDoc> owner;
    CZemDoc& doc;
    std::unique_ptr<apptest::CRecordingView> view;
    std::string data;
    std::string path;
};

inline int FileMode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

} // namespace cmdtest
