/*
 * Runs the right view: a name label over two tab strips, with the document's current right page
 * below them. OnInitialUpdate registers the right pages with the document's right page set and
 * fills the strips. After that, OnUpdate routes the document's change hints to UpdateTabs,
 * OnLeftPageChanged or Layout. The first strip keeps Transactions at index 0 and at most one
 * second tab for the selected point's kind, each tab holding its page id as tab data. Strip
 * changes made by the code run under CLockDialogGuard, so the currentChanged handlers skip them
 * and ShowRightPage is called explicitly instead.
 */
#include "app/views/ZemView.h"

#include "app/doc/ChangeCodes.h"
#include "app/doc/ZemDoc.h"
#include "app/views/ViewPages.h"
#include "ui/controls/ControlIds.h"
#include "ui/controls/ShownNames.h"

namespace {

// The band of the name and of the tab strips.
constexpr int kBand = 24;
// Space kept inside each edge of the view before the label, the strips and the page are placed.
constexpr int kMargin = 2;

} // namespace

CZemView::CZemView(CZemDoc* document, QWidget* parent)
    : CView(document, parent),
      m_pName(new QLabel(this)),
      m_pTabs(new QTabBar(this)),
      m_pPerformed(new QTabBar(this))
{
    // The form id as text, here "102", becomes the object name.
    setObjectName(QString::number(kFormId));
    quillon::SetControlId(m_pName, 1006);
    // The selected node's name, read as it is whatever it looks like.
    m_pName->setTextFormat(Qt::PlainText);
    quillon::SetControlId(m_pTabs, 1081);
    quillon::SetControlId(m_pPerformed, 1082);
    m_pTabs->setDrawBase(false);
    m_pPerformed->setDrawBase(false);
    // Programmatic changes of the strips are no user's tab change.
    connect(m_pTabs, &QTabBar::currentChanged, this, [this] {
        if (!IsLocked())
            OnTabChange();
    });
    connect(m_pPerformed, &QTabBar::currentChanged, this, [this] {
        if (!IsLocked())
            OnPerformedTabChange();
    });
}

CZemDoc* CZemView::GetZemDoc() const
{
    // The constructor takes a CZemDoc, which this downcast relies on; a null document stays null.
    return static_cast<CZemDoc*>(GetDocument());
}

CMFCPageCtrl* CZemView::GetPageSet() const
{
    // Layout places pages through this set, so without a document nothing is placed.
    return GetZemDoc() ? &GetZemDoc()->GetRightPages() : nullptr;
}

void CZemView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    // Each id goes through MakeViewPage, so an id without a factory still gets the empty default
    // page in the set.
    for (int id : {kPageTransactions, kPageFtpSite, kPageFolder, kPageDefault})
        doc->GetRightPages().AddPage(id, MakeViewPage(id, doc, this), this);
    m_bInitialised = 1;
    // Adding the first tab to an empty QTabBar moves its current index from -1 to 0 and emits
    // currentChanged; the lock keeps that from reaching OnTabChange.
    CLockDialogGuard lock(this);
    // The count checks keep a repeated initial update from adding a second Transactions or
    // Performed tab.
    if (m_pTabs->count() == 0) {
        m_pTabs->addTab("Transactions");
        m_pTabs->setTabData(0, kPageTransactions);
    }
    m_pTabs->setCurrentIndex(0);
    if (m_pPerformed->count() == 0)
        m_pPerformed->addTab("Transactions Performed");
    m_pPerformed->setCurrentIndex(0);
    Layout();
}

// Hint 0 only repaints; a right page change relayouts so the newly shown page gets its place;
// unknown hints are ignored.
void CZemView::OnUpdate(CView*, int hint, CObj*)
{
    switch (hint) {
    case 0:
        update();
        break;
    case kChangeSelection:
    case kChangeNode:
        UpdateTabs();
        break;
    case kChangeLeftPage:
        OnLeftPageChanged();
        break;
    case kChangeRightPage:
        Layout();
        break;
    default:
        break;
    }
}

int CZemView::PageIdOf(int index) const
{
    // Example: currentIndex() is -1 on an empty strip, which gives -1 here and then a
    // ShowRightPage(-1).
    if (index < 0 || index >= m_pTabs->count())
        return -1;
    return m_pTabs->tabData(index).toInt();
}

void CZemView::FitSecondTab(int pageId, const QString& title)
{
    CZemDoc* doc = GetZemDoc();
    const int n = m_pTabs->count();
    const int cur = PageIdOf(m_pTabs->currentIndex());
    const int second = PageIdOf(1);
    // When the second tab already carries this page id, the strip is left alone; only when that
    // tab is current is the selected point browsed again.
    if (n >= 2 && second == pageId) {
        if (cur == pageId && doc)
            doc->BrowseSelectedPoint();
        return;
    }
    {
        CLockDialogGuard lock(this);
        if (n >= 2)
            m_pTabs->removeTab(1);
    }
    // Example: strip [Transactions, Folder] and an FTP point is selected, so Folder is removed,
    // "Ftp Site" is inserted with id 3 and Transactions is selected. Before OnInitialUpdate the
    // strip is empty, the count is 0, and nothing is inserted.
    if (m_pTabs->count() == 1) {
        {
            CLockDialogGuard lock(this);
            m_pTabs->insertTab(1, title);
            m_pTabs->setTabData(1, pageId);
            m_pTabs->setCurrentIndex(0);
        }
        // setCurrentIndex ran under the lock and reached no handler, so the Transactions page is
        // shown here.
        ShowRightPage(kPageTransactions);
    }
}

void CZemView::UpdateTabs()
{
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    m_pName->setText(quillon::ShownName(doc->GetSelectedName()));
    const CZemNode* node = doc->GetSelectedNode();
    // Only source and destination nodes are asked for a point; every other node counts as kNone.
    const bool point = node && (node->GetType() == CObjNode::kSource ||
                                   node->GetType() == CObjNode::kDestination);
    const int pointType = point ? node->GetPoint().GetType() : CTansPoint::kNone;
    if (point && pointType == CTansPoint::kFolder) {
        FitSecondTab(kPageFolder, "Folder");
    } else if (point && pointType == CTansPoint::kFtpSite) {
        FitSecondTab(kPageFtpSite, "Ftp Site");
    } else if (m_pTabs->count() >= 2) {
        {
            // Any other selection, with no point or another point type, drops the second tab and
            // returns to Transactions; with one tab nothing changes.
            CLockDialogGuard lock(this);
            m_pTabs->removeTab(1);
            m_pTabs->setCurrentIndex(0);
        }
        ShowRightPage(kPageTransactions);
    }
}

void CZemView::ShowRightPage(int pageId)
{
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    // All views hear kChangeRightPage only when ShowPage returns true, while the selected point is
    // browsed either way.
    if (doc->GetRightPages().ShowPage(pageId))
        doc->NotifyAll(nullptr, kChangeRightPage);
    doc->BrowseSelectedPoint();
}

void CZemView::OnTabChange()
{
    ShowRightPage(PageIdOf(m_pTabs->currentIndex()));
}

void CZemView::OnPerformedTabChange()
{
    // There is no page 7: only the browsing runs.
    ShowRightPage(m_pPerformed->currentIndex() != 0 ? kPageDefault : 7);
}

void CZemView::OnLeftPageChanged()
{
    CZemDoc* doc = GetZemDoc();
    if (!doc)
        return;
    const CMFCPageDlg* left = doc->GetLeftPages().GetCurrentPage();
    // Only the solution tree page on the left swaps the Performed strip for the page tabs.
    if (!left || left->GetPageId() != kPageSolutionTree)
        return;
    m_pTabs->show();
    m_pPerformed->hide();
    ShowRightPage(PageIdOf(m_pTabs->currentIndex()));
}

void CZemView::Layout()
{
    // Worked example for a 300x200 view: client runs from 2 to 297 across and 2 to 197 down. The
    // name sits at y 2, the tabs at y 26, and tabs.bottom() is 49. The page then gets 2, 50, 298,
    // 198.
    const QRect client = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    m_pName->setGeometry(client.left(), client.top(), client.width(), kBand);
    const QRect tabs(client.left(), client.top() + kBand, client.width(), kBand);
    m_pTabs->setGeometry(tabs);
    // Both strips share one band; OnLeftPageChanged decides which one is visible.
    m_pPerformed->setGeometry(tabs);
    if (CMFCPageCtrl* pages = GetPageSet())
        if (CMFCPageDlg* page = pages->GetCurrentPage())
            pages->PlacePage(page, client.left(), tabs.bottom() + 1, client.right() + 1,
                client.bottom() + 1);
}

void CZemView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    // Every resize places the label, strips and page again.
    Layout();
}
