#pragma once
// Makes the one document and its frame, and runs new and open the way the class library's
// single-document template did.

#include "app/sdi/FrameWnd.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class CDocument;

class CRecentFileList;

class CSingleDocTemplate {
public:
    using MakeDocument = std::function<std::unique_ptr<CDocument>()>;
    using MakeFrame = std::function<CFrameWnd*(CDocument*)>;

    CSingleDocTemplate(MakeDocument makeDocument, MakeFrame makeFrame,
        CRecentFileList* recentFiles = nullptr);
    // Ends the document, then the frame.
    ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    // An empty path makes a new document, any other opens that file. The document that is
    // there is asked to keep its changes first; FALSE when it refused or the open failed.
    bool OpenDocumentFile(const std::string& path);
    // Asks the document to keep its changes, then ends it. FALSE when it refused.
    bool CloseDocument();

    CDocument* GetDocument() const { return m_pDocument.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.data(); }
    // The frame is handed over (the program deletes it when its window closes).
    void ForgetFrame();

private:
    MakeDocument m_makeDocument;
    MakeFrame m_makeFrame;
    CRecentFileList* m_pRecentFiles;
    std::unique_ptr<CDocument> m_pDocument;
    QPointer<CFrameWnd> m_pFrame;
    bool m_bInitialUpdateDone = false;
};
