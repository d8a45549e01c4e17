/*
 * Owns the one document and, until ForgetFrame, the frame. Both are made on the first
 * OpenDocumentFile and reused after that. Each open first lets the current document keep its
 * changes, then runs new or open on it. The views get their initial update once, and then the
 * frame is shown.
 */
#include "app/sdi/SingleDocTemplate.h"

#include "app/sdi/Document.h"
#include "app/sdi/FrameWnd.h"

CSingleDocTemplate::CSingleDocTemplate(MakeDocument makeDocument, MakeFrame makeFrame,
    CRecentFileList* recentFiles)
    : m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame)),
      m_pRecentFiles(recentFiles)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pDocument)
        m_pDocument->OnCloseDocument();
    // The frame outlives the document by a moment and must not reach it meanwhile.
    if (m_pFrame)
        m_pFrame->SetActiveDocument(nullptr);
    m_pDocument.reset();
    // Deleting a null pointer does nothing, so this is harmless after ForgetFrame or after the
    // frame was destroyed.
    delete m_pFrame.data();
}

bool CSingleDocTemplate::OpenDocumentFile(const std::string& path)
{
    if (m_pDocument && !m_pDocument->SaveModified())
        return false;
    if (!m_pDocument) {
        m_pDocument = m_makeDocument();
        if (!m_pDocument)
            return false;
        m_pDocument->SetRecentFileList(m_pRecentFiles);
    }
    if (!m_pFrame) {
        m_pFrame = m_makeFrame(m_pDocument.get());
        if (!m_pFrame)
            return false;
        m_pFrame->SetTemplate(this);
        // The listener holds a guarded pointer, so a title change after the frame is gone does
        // nothing.
        QPointer<CFrameWnd> frame = m_pFrame;
        m_pDocument->SetTitleListener([frame] {
            if (frame)
                frame->UpdateFrameTitle();
        });
    }
    const bool opened =
        path.empty() ? m_pDocument->OnNewDocument() : m_pDocument->OnOpenDocument(path);
    if (!opened)
        return false;
    // The flag is set before the call and never reset, so the views get their initial update only
    // once, even across later opens.
    if (!m_bInitialUpdateDone) {
        m_bInitialUpdateDone = true;
        m_pFrame->InitialUpdateFrame();
    }
    m_pFrame->ActivateFrame(!path.empty());
    return true;
}

bool CSingleDocTemplate::CloseDocument()
{
    if (!m_pDocument)
        return true;
    if (!m_pDocument->SaveModified())
        return false;
    m_pDocument->OnCloseDocument();
    if (m_pFrame)
        m_pFrame->SetActiveDocument(nullptr);
    // Only the document is destroyed here; the frame is kept.
    m_pDocument.reset();
    return true;
}

void CSingleDocTemplate::ForgetFrame()
{
    m_pFrame = nullptr;
}
