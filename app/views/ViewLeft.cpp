/*
 * Hosts the document's left page set above a one-tab strip. The pages are owned by the document's
 * page control; this view adds the two pages at the first update and places the current page
 * whenever it lays itself out. m_bFilling keeps tab changes made by the code from being handled as
 * user choices.
 */
#include "app/views/ViewLeft.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/views/ViewPages.h"
#include "ui/controls/ControlIds.h"

CViewLeft::CViewLeft(CZemDoc* document, QWidget* parent)
    : CView(document, parent), m_pTab(new QTabBar(this))
{
    setObjectName(QString::number(kFormId));
    quillon::SetControlId(m_pTab, 1083);
    m_pTab->setShape(QTabBar::RoundedSouth);
    m_pTab->setDrawBase(false);
    connect(m_pTab, &QTabBar::currentChanged, this, [this] {
        if (!m_bFilling)
            OnTabChange();
    });
}

CZemDoc* CViewLeft::GetZemDoc() const
{
    return static_cast<CZemDoc*>(GetDocument());
}

CMFCPageCtrl* CViewLeft::GetPageSet() const
{
    return GetZemDoc() ? &GetZemDoc()->GetLeftPages() : nullptr;
}

void CViewLeft::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    // MakeViewPage falls back to the default page, so both ids always get a page.
    for (int id : {kPageSolutionTree, kPageDefault})
        doc->GetLeftPages().AddPage(id, MakeViewPage(id, doc, this), this);
    m_bFilling = true;
    // The count check keeps a repeated initial update from adding a second tab.
    if (m_pTab->count() == 0)
        m_pTab->addTab("Solution");
    m_bFilling = false;
    Layout();
}

void CViewLeft::OnUpdate(CView*, int hint, CObj*)
{
    CZemDoc* doc = GetZemDoc();
    switch (hint) {
    case 0:
        update();
        break;
    case kChangeLeftPage:
        Layout();
        break;
    case kChangeProjectReread:
        m_bFilling = true;
        // The index is set under m_bFilling, so OnTabChange does not run. The tab and the page are
        // then reset explicitly below.
        m_pTab->setCurrentIndex(0);
        m_bFilling = false;
        if (doc) {
            doc->SetLeftTab(0);
            doc->SwitchLeftPage(kPageSolutionTree);
        }
        break;
    default:
        break;
    }
}

void CViewLeft::OnTabChange()
{
    if (CZemDoc* doc = GetZemDoc()) {
        // Whichever tab is chosen, the document goes to tab 0 and the solution tree page.
        doc->SetLeftTab(0);
        doc->SwitchLeftPage(kPageSolutionTree);
    }
}

void CViewLeft::Layout()
{
    const int w = width();
    const int h = height();
    // The strip is 20 pixels high, with its top 28 pixels above the view's bottom. Layout also
    // runs on kChangeLeftPage, so a newly switched page gets placed.
    m_pTab->setGeometry(0, h - 28, w, 20);
    if (CMFCPageCtrl* pages = GetPageSet())
        if (CMFCPageDlg* page = pages->GetCurrentPage())
            pages->PlacePage(page, 1, 4, w - 1, h - 33);
}

void CViewLeft::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    Layout();
}
