/*
 * A view joins its document's view list when it is made and leaves it when it is destroyed, unless
 * the document detached it first.
 */
#include "app/sdi/View.h"

#include "app/sdi/Document.h"

CView::CView(CDocument* document, QWidget* parent) : QWidget(parent), m_pDocument(document)
{
    if (m_pDocument)
        m_pDocument->AddView(this);
}

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, int, CObj*)
{
    update();
}
