#pragma once
// A view of the document: a widget that shows the document and hears its change codes. A view
// with a page set offers commands to its pages before itself.

#include "ui/commands/CommandTarget.h"

#include <QWidget>

class CDocument;
class CMFCPageCtrl;
class CObj;

class CView : public QWidget, public quillon::CCommandTarget {
    Q_OBJECT
public:
    explicit CView(CDocument* document, QWidget* parent = nullptr);
    // Leaves the document's view list.
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The document ends first: the view keeps no pointer to it.
    void DetachDocument() { m_pDocument = nullptr; }

    // Once, after the frame made its views.
    virtual void OnInitialUpdate();
    // A change code of the document (0 from OnInitialUpdate: redraw).
    virtual void OnUpdate(CView* sender, int hint, CObj* hintObject);
    // The page set whose pages take this view's commands first; none by default.
    virtual CMFCPageCtrl* GetPageSet() const { return nullptr; }

protected:
    CDocument* m_pDocument;
};
