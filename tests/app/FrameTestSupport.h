#pragma once
// Parvelle's whole window for tests: the template, the real document and frame with its views,
// and stand-in pages under ids 2, 3, 4 and 5 that record their calls.

#include "AppTestSupport.h"
#include "app/doc/BrowseTargets.h"
#include "app/frame/MainFrame.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"
#include "app/views/ViewPages.h"
#include "model/app/FtpLoginInfo.h"

#include <map>

namespace apptest {

class CStandInPage : public CRecordingPage, public IFtpBrowseTarget, public IFolderBrowseTarget {
public:
    CStandInPage(HeardLog& log, std::string name, CZemDoc* document)
        : CRecordingPage(log, std::move(name), document)
    {
        m_nStretch = 1;
    }
    void BrowseFtpSite(const CFtpLoginInfo& login) override { browsed.push_back("ftp " + login.GetHostAddress()); }
    void BrowseFolder(const std::string& location) override { browsed.push_back("folder " + location); }
    std::vector<std::string> browsed;
};

struct Window {
    Window()
        : recent(4),
          docTemplate([] { return std::make_unique<CZemDoc>(nullptr); },
              [this](CDocument* document) -> CFrameWnd* {
                  return new CMainFrame(static_cast<CZemDoc*>(document), &app, &recent);
              },
              &recent)
    {
        for (int id : {2, 3, 4, 5})
            SetViewPage(id, [this, id](CZemDoc* document, QWidget*) {
                auto* page = new CStandInPage(log, "page" + std::to_string(id), document);
                pages[id] = page;
                return page;
            });
        app.AddCommand(57600, [this] { docTemplate.OpenDocumentFile(std::string()); });
    }
    ~Window()
    {
        for (int id : {2, 3, 4, 5})
            SetViewPage(id, nullptr);
        if (Doc()) {
            Doc()->SetModifiedFlag(false);
            if (Doc()->GetRoot())
                Doc()->GetRoot()->ClearModifiedTree();
        }
    }
    bool Open()
    {
        if (!docTemplate.OpenDocumentFile(std::string()))
            return false;
        Frame()->resize(900, 640);
        Frame()->show();
        return QTest::qWaitForWindowExposed(Frame());
    }
    // Makes root the current solution (saved as fileName in the projects folder), opens the window
    // on it and selects node's copy there, as a user does before a Run. FALSE when a step fails.
    bool OpenWithSelected(CZemNode& root, const CZemNode& node, const std::string& fileName)
    {
        root.RegenerateGuids(true);
        const std::string guid = node.GetGuid();
        const std::string path = CAppSettings::GetProjectsFolder() + fileName;
        if (!root.SaveToFile(path))
            return false;
        CAppSettings::SetCurProject(path);
        if (!Open())
            return false;
        CZemNode* selected = FindTreeNodeByGuid(Doc()->GetRoot(), guid);
        if (selected)
            Doc()->SelectNode(selected);
        return selected != nullptr;
    }
    CZemDoc* Doc() const { return static_cast<CZemDoc*>(docTemplate.GetDocument()); }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(docTemplate.GetFrame()); }

    HeardLog log;
    std::map<int, CStandInPage*> pages;
    quillon::CCommandTarget app;
    CRecentFileList recent;
    CSingleDocTemplate docTemplate;
};

} // namespace apptest
