/*
 * Keeps a view's pages in order through guarded pointers, makes each page's window when it is
 * added or first shown, and switches which page is current. AddPage makes the window hidden and
 * deactivated. ShowPage deactivates the previous page, shows the chosen one and records the
 * parent's screen rectangle; PlacePage then fits the page into a given area. Broadcast and
 * RouteCommand walk a copy of the list, so a page deleted along the way is skipped.
 */
#include "app/pages/MFCPageCtrl.h"

#include "app/pages/PageLocks.h"
#include "platform/desktop/UiService.h"

#include <algorithm>

CMFCPageCtrl::CMFCPageCtrl() = default;

CMFCPageCtrl::CMFCPageCtrl(const CMFCPageCtrl& other)
{
    *this = other;
}

CMFCPageCtrl& CMFCPageCtrl::operator=(const CMFCPageCtrl& other)
{
    // Without this check, self-assignment would delete the pages it is about to count.
    if (&other == this)
        return *this;
    DeleteAll();
    m_strName = other.m_strName;
    // Only the count carries over: each page of the other set becomes a fresh default page from
    // CreateElement.
    for (size_t i = 0; i < other.GetPages().size(); ++i)
        m_pages.emplace_back(CreateElement());
    return *this;
}

CMFCPageCtrl::~CMFCPageCtrl()
{
    DeleteAll();
}

CMFCPageDlg* CMFCPageCtrl::CreateElement()
{
    return new CMFCPageDlg(0, nullptr, "Page");
}

std::vector<CMFCPageDlg*> CMFCPageCtrl::GetPages() const
{
    std::vector<CMFCPageDlg*> pages;
    for (const QPointer<CMFCPageDlg>& page : m_pages)
        if (page)
            pages.push_back(page.data());
    return pages;
}

void CMFCPageCtrl::DeleteAll()
{
    m_pCurrent = nullptr;
    std::vector<QPointer<CMFCPageDlg>> pages;
    // Swapping empties the member before any delete runs, so anything reached from a page's
    // destructor sees an empty set.
    pages.swap(m_pages);
    // A page deleted by its view in the meantime is passed over.
    for (QPointer<CMFCPageDlg>& page : pages)
        delete page.data();
}

void CMFCPageCtrl::AddPage(int id, CMFCPageDlg* page, QWidget* parent)
{
    if (!page)
        return;
    page->SetPageId(id);
    m_pParent = parent;
    m_pages.emplace_back(page);
    // A page whose window is made here is shown once at an empty rectangle, then hidden below.
    if (!page->HasWindow() && page->Create(parent)) {
        MovePage(page, QRect());
        page->show();
    }
    // Every page with a window, whether made now or earlier, starts hidden and inactive.
    if (page->HasWindow()) {
        page->OnDeactivatePage(0);
        page->hide();
    }
}

CMFCPageDlg* CMFCPageCtrl::FindPage(int id) const
{
    for (const QPointer<CMFCPageDlg>& page : m_pages)
        if (page && page->GetPageId() == id)
            return page.data();
    return nullptr;
}

void CMFCPageCtrl::MovePage(CMFCPageDlg* page, const QRect& rect)
{
    if (!page || !page->HasWindow())
        return;
    {
        // The inner scope ends before update, so the repaint comes with updates enabled again.
        CRedrawLock lock(page);
        page->setGeometry(rect);
    }
    page->update();
}

bool CMFCPageCtrl::ShowPage(int id)
{
    quillon::CWaitCursor wait;
    CMFCPageDlg* p = FindPage(id);
    CMFCPageDlg* q = m_pCurrent.data();
    // The previous page is deactivated only when another page, or none, replaces it.
    if (q && q != p && q->HasWindow())
        q->OnDeactivatePage(0);
    m_pCurrent = p;
    if (!p)
        return false;
    if (p->HasWindow()) {
        // A visible page goes back to its placed rectangle; a hidden one is only shown.
        if (p->isVisible())
            MovePage(p, p->GetPlacedRect());
        else
            p->show();
        if (q && q != p)
            MovePage(q, QRect());
    } else {
        QWidget* parent = m_pParent.data();
        CRedrawLock parentLock(parent);
        // When creation fails, no page is current and the old page stays deactivated.
        if (!p->Create(parent)) {
            m_pCurrent = nullptr;
            return false;
        }
        // Updates go off and on again on the same widget: a page left with updates off would
        // stay blank.
        {
            CRedrawLock pageLock(p);
            p->show();
        }
        if (parent)
            parent->update();
    }
    // The parent's top-left corner in screen coordinates, together with its size.
    if (QWidget* parent = m_pParent.data())
        m_parentRect = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    p->OnActivatePage(&id);
    return true;
}

void CMFCPageCtrl::PlacePage(CMFCPageDlg* page, int left, int top, int right, int bottom)
{
    if (!page || !page->HasWindow() || !m_pParent)
        return;
    const QRect current = page->geometry();
    const int w = current.width();
    const int h = current.height();
    QRect placed;
    // Right and bottom are exclusive: left 10 and right 110 give a rectangle from x 10 to 109,
    // which is 100 pixels wide.
    if (page->m_nStretch == 1) {
        placed = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    } else {
        auto align = [](int alignment, int low, int high, int size) {
            if (alignment == 1)
                return std::max(low, low + ((high - low) - size) / 2);
            if (alignment == 2)
                return high - size;
            return low;
        };
        placed = QRect(align(page->m_nHorzAlign, left, right, w),
            align(page->m_nVertAlign, top, bottom, h), w, h);
    }
    // An unchanged placement returns without touching geometry or visibility.
    if (placed == page->GetPlacedRect())
        return;
    page->SetPlacedRect(placed);
    page->setGeometry(placed);
    page->show();
}

void CMFCPageCtrl::Broadcast(int code, CObj* node)
{
    // A page that ends while it handles the code is passed over, not reached.
    const std::vector<QPointer<CMFCPageDlg>> pages = m_pages;
    for (const QPointer<CMFCPageDlg>& page : pages)
        if (page)
            page->OnChange(nullptr, code, node);
}

bool CMFCPageCtrl::RouteCommand(int id)
{
    const std::vector<QPointer<CMFCPageDlg>> pages = m_pages;
    for (const QPointer<CMFCPageDlg>& page : pages)
        if (page && page->RunCommand(id))
            return true;
    return false;
}
