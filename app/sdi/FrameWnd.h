#pragma once
// The main window of a single-document program.

#include "ui/commands/CommandTarget.h"

#include <QMainWindow>
#include <QPointer>

class CDocument;
class CView;

class CSingleDocTemplate;

class CFrameWnd : public QMainWindow, public quillon::CCommandTarget {
    Q_OBJECT
public:
    explicit CFrameWnd(CDocument* document, QWidget* parent = nullptr);
    ~CFrameWnd() override;

    CDocument* GetActiveDocument() const { return m_pDocument; }
    void SetActiveDocument(CDocument* document) { m_pDocument = document; }
    // The view that holds the focus; while the focus is elsewhere (the menu bar, a tool bar, no
    // window of ours), the view that held it last; the first view until one did.
    virtual CView* GetActiveView() const;

    // Makes the views (the first call only) and gives each its initial update.
    virtual void InitialUpdateFrame();
    // The template shows the frame for a new or opened document; openedByPath tells an open of a
    // file (command line, recent-file list) from a new document.
    virtual void ActivateFrame(bool openedByPath);
    // The title "<document title> - <program>".
    void UpdateFrameTitle();
    // The program's name in the title; the application's name by default.
    virtual QString GetProgramName() const;
    // The template that made the frame; closing the window ends the document through it.
    CSingleDocTemplate* GetTemplate() const { return m_pTemplate; }
    void SetTemplate(CSingleDocTemplate* docTemplate) { m_pTemplate = docTemplate; }

protected:
    CDocument* m_pDocument;
    CSingleDocTemplate* m_pTemplate = nullptr;

private:
    // The document's view that holds the widget or one of its parents, or null.
    CView* ViewHolding(QWidget* widget) const;

    QPointer<CView> m_pLastView;
    QMetaObject::Connection m_focusWatch;
};
