#pragma once
// Parvelle's window for the screenshots: the real document and main frame on the current
// solution, at the frame's own default size (800 x 600) and shown.

#include "app/doc/ZemDoc.h"
#include "app/frame/MainFrame.h"
#include "app/sdi/RecentFileList.h"
#include "app/sdi/SingleDocTemplate.h"

#include <memory>
#include <string>

struct ShotWindow {
    ShotWindow()
        : recent(4),
          docTemplate([] { return std::make_unique<CZemDoc>(nullptr); },
              [this](CDocument* document) -> CFrameWnd* {
                  return new CMainFrame(static_cast<CZemDoc*>(document), nullptr, &recent);
              },
              &recent)
    {
        docTemplate.OpenDocumentFile(std::string());
        if (CMainFrame* frame = Frame())
            frame->show();
    }
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(docTemplate.GetFrame()); }
    CZemDoc* Doc() const { return static_cast<CZemDoc*>(docTemplate.GetDocument()); }

    CRecentFileList recent;
    CSingleDocTemplate docTemplate;
};
